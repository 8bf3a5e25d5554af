#pragma once

#include <QWidget>

#include <functional>

class StatusMenuPreferenceRow;

// The popover's two switches for captured text: "Keep line breaks" and
// "Open URLs detected from captures".
class StatusMenuPreferencesSection : public QWidget
{
    Q_OBJECT

public:
    StatusMenuPreferencesSection(bool keepLineBreaks, bool openURLs, std::function<void(bool)> setKeepLineBreaks,
                                 std::function<void(bool)> setOpenURLs, QWidget *parent = nullptr);

    StatusMenuPreferenceRow *keepLineBreaksRow() const { return m_keepLineBreaks; }
    StatusMenuPreferenceRow *openURLsRow() const { return m_openURLs; }

private:
    StatusMenuPreferenceRow *m_keepLineBreaks = nullptr;
    StatusMenuPreferenceRow *m_openURLs = nullptr;
};
