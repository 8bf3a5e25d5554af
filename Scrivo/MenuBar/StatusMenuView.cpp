/*
 * Assembles the popover from its capture, preferences, history and footer sections and holds the
 * state they share: the query, the full history list and the part of it now shown. Typing in the
 * search field and deleting an entry come back here through callbacks, change the lists, and go
 * out again through applySearch() to the history section. The two preference switches are written
 * to the user defaults as they flip. The static helpers supply colours, fonts, tinted symbols and
 * cached drawings, which the button styles and the switch also use.
 */
#include "StatusMenuView.h"

#include "Capture/AppSettings.h"
#include "MenuBar/StatusMenuActions.h"
#include "MenuBar/StatusMenuCaptureSection.h"
#include "MenuBar/StatusMenuFooter.h"
#include "MenuBar/StatusMenuHistorySection.h"
#include "MenuBar/StatusMenuPreferencesSection.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QVBoxLayout>

// Resources built into a static library are registered by hand.
static void registerStatusMenuImages()
{
    // The initialiser runs at the first call and never again. symbol() calls this before it loads
    // an image, since a path that is not registered gives a null one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(StatusMenuImages);
        return true;
    }();
    Q_UNUSED(registered);
}

StatusMenuView::StatusMenuView(std::shared_ptr<StatusMenuActions> actions, QString captureShortcut,
                               QString tableShortcut, QString translateShortcut, QString clearShortcut,
                               bool keepLineBreaks, bool openURLs, QString searchText,
                               QList<StatusMenuHistoryItem> visibleItems, QList<StatusMenuHistoryItem> allItems,
                               QWidget *parent)
    : QWidget(parent)
    , actions(std::move(actions))
    , captureShortcut(std::move(captureShortcut))
    , tableShortcut(std::move(tableShortcut))
    , translateShortcut(std::move(translateShortcut))
    , clearShortcut(std::move(clearShortcut))
    , m_keepLineBreaks(keepLineBreaks)
    , m_openURLs(openURLs)
    , m_searchText(std::move(searchText))
    , m_visibleItems(std::move(visibleItems))
    , m_allItems(std::move(allItems))
{
    setObjectName(QStringLiteral("StatusMenuView"));
    setFixedWidth(304);

    // The this-> matters: the bare names are the constructor's parameters, already moved from, and
    // actions would be a null pointer.
    m_captureSection = new StatusMenuCaptureSection(this->captureShortcut, this->tableShortcut,
                                                    this->translateShortcut, this->actions->captureText,
                                                    this->actions->captureTable, this->actions->captureAndTranslate,
                                                    this);
    m_preferencesSection = new StatusMenuPreferencesSection(
        m_keepLineBreaks, m_openURLs, [this](bool on) { setKeepLineBreaks(on); }, [this](bool on) { setOpenURLs(on); },
        this);
    // Searching and deleting pass through this view because they change its lists; copying goes
    // straight to the action.
    m_historySection = new StatusMenuHistorySection(
        m_searchText, [this](const QString &query) { applySearch(query); }, m_visibleItems,
        this->actions->copyHistoryItem, [this](const StatusMenuHistoryItem &item) { deleteItem(item); }, this);
    m_footer = new StatusMenuFooter(this->clearShortcut, this->actions->clearHistory, this->actions->quit,
                                    this->actions->openSettings, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_captureSection);
    layout->addWidget(makeDivider(this));
    layout->addWidget(m_preferencesSection);
    layout->addWidget(makeDivider(this));
    // The list area takes what the popover's height leaves: exactly the list
    // at opening; below a list shortened by a search, empty space.
    layout->addWidget(m_historySection, 1);
    layout->addWidget(makeDivider(this));
    layout->addWidget(m_footer);
}

StatusMenuView::~StatusMenuView() = default;

QString StatusMenuView::searchKey(const QString &text)
{
    // Composing first makes an "e" followed by a combining accent equal to the single "é"; folding
    // then makes "É" match too. Query and entry both have to go through here to be comparable.
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Keeps the order of the entries and returns them all for a blank query. Unlike matching(), it
// makes the keys anew on each call. The trimmed query has to occur as one piece, inner spaces
// included.
QList<StatusMenuHistoryItem> StatusMenuView::filtered(const QList<StatusMenuHistoryItem> &items, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return items;
    const QString needle = searchKey(trimmed);
    QList<StatusMenuHistoryItem> shown;
    for (const StatusMenuHistoryItem &item : items) {
        if (searchKey(item.searchText()).contains(needle))
            shown.append(item);
    }
    return shown;
}

QList<StatusMenuHistoryItem> StatusMenuView::matching(const QString &query) const
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return m_allItems;
    // Each entry's key is made once per opening, not at every keystroke.
    if (m_searchKeys.size() != m_allItems.size()) {
        // Unequal sizes mean the keys are still to be made. Key i belongs to entry i, so whatever
        // removes an entry has to remove its key too, as deleteItem() does. Only the count is
        // compared: code that replaced entries without changing their number would have to clear
        // the keys itself.
        m_searchKeys.clear();
        m_searchKeys.reserve(m_allItems.size());
        for (const StatusMenuHistoryItem &item : m_allItems)
            m_searchKeys.append(searchKey(item.searchText()));
    }
    const QString needle = searchKey(trimmed);
    QList<StatusMenuHistoryItem> shown;
    for (qsizetype i = 0; i < m_allItems.size(); ++i) {
        if (m_searchKeys.at(i).contains(needle))
            shown.append(m_allItems.at(i));
    }
    return shown;
}

void StatusMenuView::applySearch(const QString &query)
{
    // Kept as typed, outer spaces included, and handed to the section in that form; matching()
    // trims its own copy.
    m_searchText = query;
    m_visibleItems = matching(query);
    m_historySection->setItems(m_visibleItems, m_searchText);
}

void StatusMenuView::deleteItem(const StatusMenuHistoryItem &item)
{
    // First: it closes the popover, and the lists below are this opening's only.
    actions->deleteHistoryItem(item);
    // Backwards, so that a removal does not shift the entries still to be visited.
    for (qsizetype i = m_allItems.size() - 1; i >= 0; --i) {
        if (m_allItems.at(i).id != item.id)
            continue;
        m_allItems.removeAt(i);
        // Without a search so far there may be no keys to remove. Where they exist, taking out the
        // same index keeps the pairs aligned: 5 and 5 become 4 and 4, and matching() does not
        // rebuild.
        if (i < m_searchKeys.size())
            m_searchKeys.removeAt(i);
    }
    // Runs the current search again, so the shortened list stays narrowed to the query.
    applySearch(m_searchText);
}

void StatusMenuView::setKeepLineBreaks(bool on)
{
    m_keepLineBreaks = on;
    UserDefaults::standard().setBool(AppSettings::Keys::keepLineBreaks, on);
}

void StatusMenuView::setOpenURLs(bool on)
{
    m_openURLs = on;
    UserDefaults::standard().setBool(AppSettings::Keys::openURLFromCopied, on);
}

void StatusMenuView::paintEvent(QPaintEvent *)
{
    // Four one-pixel bands: cheaper than stroking a rectangle of this size.
    QPainter painter(this);
    const QColor edge = labelColor(this, 0.25);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), edge);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), edge);
    // The side bands start a pixel lower and are two shorter than the view, leaving the corners to
    // the top and bottom bands. The colour is translucent, and a corner painted twice would come
    // out stronger.
    painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), edge);
    painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), edge);
}

QColor StatusMenuView::labelColor(const QWidget *widget, qreal opacity)
{
    QColor color = (widget ? widget->palette() : QApplication::palette()).color(QPalette::WindowText);
    // Scales the text colour's own alpha rather than replacing it: 0.85 at an opacity of 0.25
    // gives about 0.21.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor StatusMenuView::secondaryLabelColor(const QWidget *widget)
{
    return labelColor(widget, 0.55);
}

QColor StatusMenuView::thinMaterialColor(const QWidget *widget)
{
    QColor color = (widget ? widget->palette() : QApplication::palette()).color(QPalette::Base);
    // Replaces the palette colour's alpha, whereas labelColor() multiplies it.
    color.setAlphaF(0.6f);
    return color;
}

QFont StatusMenuView::systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QPixmap StatusMenuView::symbol(const QString &name, const QColor &color, int size, const QWidget *widget)
{
    registerStatusMenuImages();
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // Every opening shows the same few: each is drawn once.
    static QHash<QString, QPixmap> drawn;
    // With the pixel ratio in the key, a screen of another density gets its own sharp copy.
    // Entries are not dropped, so the table grows by one pixmap for each new mix of name, colour,
    // size and ratio.
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|')
        + QString::number(size) + QLatin1Char('|') + QString::number(ratio);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return found.value();
    const QImage shape(QStringLiteral(":/symbols/") + name + QStringLiteral(".png"));
    // The size is in logical units: 16 at a ratio of 2 makes 32 by 32 pixels, while the painter
    // below still works in 16 by 16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // An image that cannot be loaded gives a transparent pixmap of the right size. It is not
    // stored, so the next call tries again.
    if (shape.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, size, size), shape);
    // The symbol's shape in the colour asked for.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // This mode takes the colour only as far as the pixmap is already opaque: a half-covered edge
    // pixel gets half the colour's alpha, and the image's own colours vanish.
    painter.fillRect(QRectF(0, 0, size, size), color);
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

// The key has to name everything the picture depends on except size and pixel ratio, which are
// added here. draw runs only when nothing is found under the key, and before this returns, so it
// may capture locals by reference but must not do work that every paint needs.
QPixmap StatusMenuView::drawing(const QString &key, const QSize &size, const QWidget *widget,
                                const std::function<void(QPainter &)> &draw)
{
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    // QPixmapCache is shared by the whole application, so the prefix keeps these keys apart from
    // others. It may also drop pixmaps when full; the picture is then simply drawn again.
    const QString fullKey = QStringLiteral("scrivo-popover|") + key + QLatin1Char('|') + QString::number(size.width())
        + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('@') + QString::number(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(fullKey, &pixmap))
        return pixmap;
    // Fractional sizes are rounded: 24 by 13 at a ratio of 1.5 becomes 36 by 20.
    pixmap = QPixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter);
    // Painting has to be finished before the pixmap is copied into the cache.
    painter.end();
    QPixmapCache::insert(fullKey, pixmap);
    return pixmap;
}

QWidget *StatusMenuView::makeDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The background fill uses the Window colour, so the line needs no paint code. The colour is
    // worked out once, from the parent's palette at this moment.
    palette.setColor(QPalette::Window, labelColor(parent, 0.12));
    line->setPalette(palette);
    return line;
}
