/*
 * Fills the floating notice from fixed choices, with one switch for each part, keyed by the kind
 * of notice. configure() sets the image and the texts, then shrinks the texts to the space the
 * layout gives them. The heading is fitted first, since the height it takes decides what is left
 * for the subtitle. The switches have no default branch, so a compiler can warn when a new kind is
 * not handled; a value outside the enum gives an empty result.
 */
#include "DVAlertDisplayViewController.h"

#include "ui_DVAlertDisplayViewController.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>

// Resources built into a static library are registered by hand.
static void registerNoticeImages()
{
    // The initializer of a local static runs once, at the first call. This function has to stay
    // outside the namespace below, because Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(NoticeImages);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// The first two are complete resource paths for resourceImage(); the other three are bare names,
// to which symbolImage() adds the folder and the ending.
const QString tickRight = QStringLiteral(":/images/tick_right.png");
const QString failureImage = QStringLiteral(":/images/capture_failed.png");
const QString tableSymbol = QStringLiteral("tablecells");
const QString textSuccessSymbol = QStringLiteral("text.viewfinder");
const QString recognizingSymbol = QStringLiteral("doc.text.magnifyingglass");

constexpr int headingPixelSize = 12;
constexpr int subtitlePixelSize = 10;
constexpr int smallestPixelSize = 7;

// The panel never grows: a text too long for its box is set smaller, down to
// the smallest legible size. Returns the height the text then takes.
int fitText(QLabel *label, int largest, const QSize &box, bool wrap)
{
    QFont font = label->font();
    QRect used;
    // A subtitle is tried at 10, 9, 8 and 7 pixels. When even the smallest does not fit, the loop
    // ends with that size set and measured, so the height returned can exceed the box.
    for (int size = largest; size >= smallestPixelSize; --size) {
        font.setPixelSize(size);
        // Without wrapping, the text is measured in a practically endless width, so its real width
        // can be compared with the box. With wrapping, the box's width sets the line breaks, and a
        // single word that is too long still shows up as excess width.
        used = QFontMetrics(font).boundingRect(QRect(0, 0, wrap ? box.width() : 100000, 100000),
                                               wrap ? Qt::TextWordWrap : 0, label->text());
        if (used.width() <= box.width() && used.height() <= box.height())
            break;
    }
    label->setFont(font);
    return used.height();
}

QPixmap resourceImage(const QString &path)
{
    // Has to come before the path is used: until the resources are registered, the pixmap would be
    // null.
    registerNoticeImages();
    return QPixmap(path);
}

// Symbols ship with the application; one that cannot be loaded shows as the tick.
QPixmap symbolImage(const QString &name)
{
    QPixmap symbol = resourceImage(QStringLiteral(":/symbols/") + name + QStringLiteral(".png"));
    return symbol.isNull() ? resourceImage(tickRight) : symbol;
}

}

DVAlertDisplayViewController::DVAlertDisplayViewController(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::DVAlertDisplayViewController>())
{
    // Creates the labels and the layout, so nothing may use m_ui's members before this.
    m_ui->setupUi(this);
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
DVAlertDisplayViewController::~DVAlertDisplayViewController() = default;

void DVAlertDisplayViewController::configure(const CopyAlertNotifiaction &kind)
{
    m_ui->imageView->setPixmap(image(kind));
    // Set for every kind, even when empty, so that the description of an earlier notice does not
    // linger.
    m_ui->imageView->setAccessibleDescription(imageDescription(kind));
    m_ui->heading->setText(headingText(kind));
    m_ui->subTitle->setText(subtitle(kind));

    // Brings the layout up to date first; otherwise the geometry read next could still be that of
    // an earlier state.
    layout()->activate();
    const QRect column = m_ui->textLayout->geometry();
    const int headingHeight = fitText(m_ui->heading, headingPixelSize, QSize(column.width(), column.height()), false);
    // In a column 60 high, a heading of 15 and a spacing of 5 leave 40 for the subtitle. If
    // nothing is left, no size fits and the subtitle ends up at the smallest.
    const QSize subtitleBox(column.width(), column.height() - headingHeight - m_ui->textLayout->spacing());
    fitText(m_ui->subTitle, subtitlePixelSize, subtitleBox, true);
}

QPixmap DVAlertDisplayViewController::image(const CopyAlertNotifiaction &kind)
{
    switch (kind.kind()) {
    case CopyAlertNotifiaction::tableCaptureSuccess:
    case CopyAlertNotifiaction::recognizingTable:
        return symbolImage(tableSymbol);
    case CopyAlertNotifiaction::captureSuccess:
        return symbolImage(textSuccessSymbol);
    case CopyAlertNotifiaction::captureFailed:
    case CopyAlertNotifiaction::tableCaptureFailed:
    // A deletion shares its image with the failures; only the heading and the subtitle tell them
    // apart.
    case CopyAlertNotifiaction::delete_:
        return resourceImage(failureImage);
    case CopyAlertNotifiaction::copied:
        return resourceImage(tickRight);
    case CopyAlertNotifiaction::recognizingText:
    case CopyAlertNotifiaction::visionBusy:
        return symbolImage(recognizingSymbol);
    }
    return {};
}

QString DVAlertDisplayViewController::imageDescription(const CopyAlertNotifiaction &kind)
{
    switch (kind.kind()) {
    case CopyAlertNotifiaction::tableCaptureSuccess:
        return QStringLiteral("Table captured");
    case CopyAlertNotifiaction::captureSuccess:
        return QStringLiteral("Text captured");
    case CopyAlertNotifiaction::recognizingTable:
        return QStringLiteral("Recognizing table");
    case CopyAlertNotifiaction::recognizingText:
    case CopyAlertNotifiaction::visionBusy:
        return QStringLiteral("Recognizing text");
    case CopyAlertNotifiaction::captureFailed:
    case CopyAlertNotifiaction::tableCaptureFailed:
    case CopyAlertNotifiaction::copied:
    case CopyAlertNotifiaction::delete_:
        break;
    }
    return {};
}

QString DVAlertDisplayViewController::headingText(const CopyAlertNotifiaction &kind)
{
    switch (kind.kind()) {
    case CopyAlertNotifiaction::tableCaptureSuccess:
        return QStringLiteral("Table Captured");
    case CopyAlertNotifiaction::captureSuccess:
        return QStringLiteral("Text copied to Clipboard !");
    case CopyAlertNotifiaction::captureFailed:
        return QStringLiteral("No text Detected !");
    case CopyAlertNotifiaction::tableCaptureFailed:
        return QStringLiteral("Table Capture Failed");
    case CopyAlertNotifiaction::copied:
        return QStringLiteral("Text copied from Clipboard !");
    case CopyAlertNotifiaction::delete_:
        return QStringLiteral("Deleted !");
    case CopyAlertNotifiaction::recognizingText:
        return QStringLiteral("Recognizing text…");
    case CopyAlertNotifiaction::recognizingTable:
        return QStringLiteral("Recognizing table…");
    case CopyAlertNotifiaction::visionBusy:
        return QStringLiteral("Text Recognition Is Processing");
    }
    return {};
}

QString DVAlertDisplayViewController::subtitle(const CopyAlertNotifiaction &kind)
{
    switch (kind.kind()) {
    case CopyAlertNotifiaction::tableCaptureSuccess:
        // Both ways of making this kind set a format; the fallback matches the one in the notice's
        // constructor.
        return QStringLiteral("Table copied as ") + kind.format().value_or(TableCopyFormat::richTable).title()
            + QStringLiteral(". Press Ctrl+V to paste.");
    case CopyAlertNotifiaction::captureSuccess:
    case CopyAlertNotifiaction::copied:
        return QStringLiteral("Press Ctrl+V to paste it anywhere.");
    case CopyAlertNotifiaction::captureFailed:
        // The line break counts when the text is measured, so this subtitle takes at least two
        // lines at any size.
        return QStringLiteral("Please make sure that the text you've\nselected is detectable.");
    case CopyAlertNotifiaction::tableCaptureFailed:
        return QStringLiteral("No table was detected in the selected area.");
    case CopyAlertNotifiaction::delete_:
        return QStringLiteral("Your copied text has been removed from the history!");
    case CopyAlertNotifiaction::recognizingText:
    case CopyAlertNotifiaction::recognizingTable:
        return QStringLiteral("This may take a moment.");
    case CopyAlertNotifiaction::visionBusy:
        return QStringLiteral("Text recognition is already in progress. Please wait while we get things ready for you.");
    }
    return {};
}

QLabel *DVAlertDisplayViewController::imageView() const
{
    // The label is owned by this widget's object tree, so callers must not delete it or keep it
    // beyond the widget's life.
    return m_ui->imageView;
}

QLabel *DVAlertDisplayViewController::heading() const
{
    return m_ui->heading;
}

QLabel *DVAlertDisplayViewController::subTitle() const
{
    return m_ui->subTitle;
}
