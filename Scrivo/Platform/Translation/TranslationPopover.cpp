/*
 * Shows the translation of a text in a frameless panel whose arrow points at an anchor widget. A
 * new text or the opening of the panel refreshes the target list and asks for a translation, which
 * runs on a serial queue and comes back through a queued call to finishTranslation(). m_generation
 * marks the newest request so that late results are dropped, and m_stopper ends the run behind it.
 * Event filters on the anchor, its window and, while presented, the whole application keep the
 * panel in place and close it. The worker touches no widget and no changing member.
 */
#include "TranslationPopover.h"

#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Translation/ApertiumTranslator.h"
#include "Platform/Translation/LanguageDetector.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int arrowHalfWidth = 9;
constexpr int cornerRadius = 10;
constexpr int margin = 12;

// How well a target suits the user: its place among the preferred languages,
// a variant that names the locale's territory ahead of the plain language.
int preference(const TranslationPair &pair, const QStringList &uiLanguages)
{
    // A lower value is better, and each preferred language has three ranks. With en_US first,
    // eng_US gets 0, eng gets 1 and eng_GB gets 2, while targets in the second language start at
    // 3. The first entry whose language matches decides, even if a later one names the territory.
    for (int i = 0; i < uiLanguages.size(); ++i) {
        const QLocale locale(uiLanguages[i]);
        if (!TranslationPair::codeNames(pair.targetCode(), locale.language()))
            continue;
        const QString variant = pair.targetCode().section(QLatin1Char('_'), 1);
        if (variant.isEmpty())
            return i * 3 + 1;
        if (variant.compare(QLocale::territoryToCode(locale.territory()), Qt::CaseInsensitive) == 0)
            return i * 3;
        return i * 3 + 2;
    }
    // Targets in none of the user's languages are still offered, after all the others.
    return std::numeric_limits<int>::max();
}

QList<TranslationPair> orderForUser(QList<TranslationPair> pairs)
{
    const QStringList uiLanguages = QLocale().uiLanguages();
    // The sort is stable, so targets of equal rank keep the name order that installedPairs() gave
    // them.
    std::stable_sort(pairs.begin(), pairs.end(), [&](const TranslationPair &a, const TranslationPair &b) {
        return preference(a, uiLanguages) < preference(b, uiLanguages);
    });
    return pairs;
}

}

TranslationPopover::TranslationPopover(QWidget *anchor)
    : QWidget(anchor, Qt::Tool | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.halvern.scrivo.translation")))
{
    setObjectName(QStringLiteral("translationPopover"));
    setWindowTitle(tr("Translation"));
    setFixedWidth(panelWidth);

    m_sourceLanguage = new QLabel(this);
    m_sourceLanguage->setObjectName(QStringLiteral("sourceLanguage"));
    m_sourceLanguage->setTextFormat(Qt::PlainText);
    auto *towards = new QLabel(QStringLiteral("\u2192"), this);
    m_targetChooser = new QComboBox(this);
    m_targetChooser->setObjectName(QStringLiteral("targetLanguage"));
    m_targetChooser->setAccessibleName(tr("Translate to"));
    m_targetChooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *languages = new QHBoxLayout;
    languages->addWidget(m_sourceLanguage);
    languages->addWidget(towards);
    languages->addWidget(m_targetChooser, 1);

    m_translationView = new QPlainTextEdit(this);
    m_translationView->setObjectName(QStringLiteral("translation"));
    m_translationView->setReadOnly(true);
    m_translationView->setFixedHeight(120);
    m_translationView->setAccessibleName(tr("Translation"));

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    // The message may contain error output from Apertium, which must not be read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, arrowHeight + margin, margin, margin);
    layout->addLayout(languages);
    layout->addWidget(m_translationView);
    layout->addWidget(m_message);

    // activated is sent only for a choice by the user. Filling the list or restoring its index in
    // refreshChoices() therefore starts no translation.
    connect(m_targetChooser, &QComboBox::activated, this, [this] { requestTranslation(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && m_presented && isVisible())
            closeByItself();
    });
    // This filter stays on the anchor for good; the one on its window moves with
    // followAnchorWindow().
    m_anchor->installEventFilter(this);
    followAnchorWindow();
}

void TranslationPopover::followAnchorWindow()
{
    // The anchor may be put into its window after the panel was made.
    QWidget *window = m_anchor ? m_anchor->window() : nullptr;
    if (window == m_anchorWindow)
        return;
    // An anchor that is its own window already has the filter from the constructor. Removing it
    // here would leave the anchor unwatched.
    if (m_anchorWindow && m_anchorWindow != m_anchor)
        m_anchorWindow->removeEventFilter(this);
    m_anchorWindow = window;
    if (m_anchorWindow && m_anchorWindow != m_anchor)
        m_anchorWindow->installEventFilter(this);
}

TranslationPopover::~TranslationPopover()
{
    // A run still going is stopped; the queue is joined before the panel goes.
    if (m_stopper)
        m_stopper->stop();
    // Jobs hold this, so they must be finished while the members still exist. Stopping the run
    // first keeps the wait short. Results already posted are dropped by Qt together with their
    // receiver.
    m_queue.reset();
}

void TranslationPopover::setText(const QString &text)
{
    // The same text keeps its translation. With no choices the work is done again, because a
    // fitting pair may have been installed since.
    if (text == m_text && !m_choices.isEmpty())
        return;
    m_text = text;
    m_detected = LanguageDetector::detect(text);
    // Before the choices change, so that a result for the old text can no longer be accepted. If
    // the panel is closed, the new request waits for setPresented().
    cancelTranslation();
    refreshChoices();
    if (m_presented)
        requestTranslation();
}

void TranslationPopover::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    // The pairs are read again at each opening, so new ones appear without a restart. Closing does
    // not cancel a running translation: its result is still stored, and opening again with the
    // same text and target shows it without another run.
    if (presented) {
        qApp->installEventFilter(this);
        refreshChoices();
        requestTranslation();
    } else {
        qApp->removeEventFilter(this);
    }
    updateVisibility();
    emit presentedChanged(presented);
}

void TranslationPopover::closeByItself()
{
    // Goes through setPresented() so that listeners to presentedChanged learn that the panel
    // closed without them.
    setPresented(false);
}

// m_presented is what was asked for, visibility is what is possible now. A hidden anchor hides the
// panel but leaves m_presented set, so the panel returns when the anchor is shown again.
void TranslationPopover::updateVisibility()
{
    followAnchorWindow();
    const bool show = m_presented && m_anchor && m_anchor->isVisible();
    if (show) {
        // Placed before it is shown, so that it does not appear first at its old position.
        reposition();
        QWidget::show();
        raise();
    } else if (isVisible()) {
        QWidget::hide();
    }
}

QRect TranslationPopover::anchorRect() const
{
    if (!m_anchor)
        return {};
    // In a scrolled or clipped anchor the arrow should point at the part that can be seen. When
    // nothing of it is visible, the whole widget is used.
    QRect visible = m_anchor->visibleRegion().boundingRect();
    if (visible.isEmpty())
        visible = m_anchor->rect();
    return QRect(m_anchor->mapToGlobal(visible.topLeft()), visible.size());
}

QPoint TranslationPopover::arrowTip() const
{
    return mapToGlobal(QPoint(m_arrowX, m_arrowOnTop ? 0 : height()));
}

QList<QRect> TranslationPopover::keptClearRects() const
{
    QList<QRect> rects;
    // The pointers become null when a control is deleted, so the owner need not take it off the
    // list. Hidden controls take up no room and are skipped.
    for (const QPointer<QWidget> &control : m_keptClear) {
        if (control && control->isVisible())
            rects.append(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
    }
    return rects;
}

void TranslationPopover::setArrowOnTop(bool onTop)
{
    m_arrowOnTop = onTop;
    // The arrow takes its room on the edge it sits on.
    layout()->setContentsMargins(margin, onTop ? arrowHeight + margin : margin, margin,
                                 onTop ? margin : arrowHeight + margin);
}

// Works in screen coordinates throughout. It has to run again whenever the anchor, its window or
// the panel's height changes.
void TranslationPopover::reposition()
{
    const QRect target = anchorRect();
    const int tipX = target.center().x();
    // The point may lie on no screen, for instance when the window is dragged partly off the edge;
    // the window's own screen is used then.
    QScreen *screen = QGuiApplication::screenAt(QPoint(tipX, target.bottom()));
    if (!screen && m_anchorWindow)
        screen = m_anchorWindow->screen();
    const QList<QRect> keptClear = keptClearRects();

    // Where the panel goes, in order of preference: right under the text; under
    // the lowest control that the room under the text holds; above the text
    // and its window's title bar. The first place that is on screen and covers
    // no control wins.
    int belowControls = target.bottom() + 1;
    // QRect::bottom() is the last row inside the rectangle, so the free space starts one below it.
    // Controls higher than the text leave the value unchanged.
    for (const QRect &rect : keptClear)
        belowControls = std::max(belowControls, rect.bottom() + 1);
    int aboveWindow = target.top() - 1;
    if (m_anchorWindow)
        aboveWindow = std::min(aboveWindow, m_anchorWindow->frameGeometry().top() - 1);
    const struct {
        bool arrowOnTop;
        int edge; // the top of a panel below, the bottom of one above
    } places[] = {{true, target.bottom() + 1}, {true, belowControls}, {false, aboveWindow}};

    // Measured with the arrow on top, but valid for both cases: the margins add up to the same
    // height wherever the arrow sits.
    setArrowOnTop(true);
    adjustSize();
    const QSize size = this->size();
    // With no screen at all, an area around the target is made up that has room for one panel
    // above it and one below.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(tipX - panelWidth, target.top() - size.height()),
                                                                   QSize(2 * panelWidth, target.height() + 2 * size.height()));
    // Centred on the tip, then pushed back on screen. On a screen 1920 wide starting at 0, with a
    // panel 400 wide and the tip at 1915, the centred x of 1715 is limited to 1520. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow,
    // when the panel is wider than the screen.
    const int x = std::clamp(tipX - size.width() / 2, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    auto frameAt = [&](bool arrowOnTop, int edge) {
        // For a panel above, edge is its last row: with height 200 and edge 299 it runs from 100
        // to 299.
        return arrowOnTop ? QRect(QPoint(x, edge), size) : QRect(QPoint(x, edge - size.height() + 1), size);
    };
    auto coversControl = [&](const QRect &frame) {
        return std::any_of(keptClear.cbegin(), keptClear.cend(), [&](const QRect &rect) { return rect.intersects(frame); });
    };
    bool arrowOnTop = true;
    QRect frame;
    bool found = false;
    for (const auto &place : places) {
        const QRect candidate = frameAt(place.arrowOnTop, place.edge);
        if (area.contains(candidate) && !coversControl(candidate)) {
            arrowOnTop = place.arrowOnTop;
            frame = candidate;
            found = true;
            break;
        }
    }
    if (!found) {
        // A window as tall as the screen: under the controls, kept on screen.
        frame = frameAt(true, belowControls);
        // Staying on screen comes first here, even if the panel then covers a control or the text.
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    setArrowOnTop(arrowOnTop);
    // Keeps the arrow's base on the straight part of the edge, 19 pixels or more from either side.
    // In the example above the tip would be at 395 inside the panel and is held at 381, so the
    // arrow points slightly beside the target.
    m_arrowX = std::clamp(tipX - frame.left(), cornerRadius + arrowHalfWidth, size.width() - cornerRadius - arrowHalfWidth);
    move(frame.topLeft());
    // Only now, since outline() reads m_arrowX and m_arrowOnTop. The arrow can move without any
    // change of size, so resizeEvent() alone would leave an outdated mask.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
}

QPainterPath TranslationPopover::outline() const
{
    const int bodyTop = m_arrowOnTop ? arrowHeight : 0;
    QPainterPath body;
    body.addRoundedRect(QRectF(0, bodyTop, width(), height() - arrowHeight), cornerRadius, cornerRadius);
    // Pointing up from the top edge, or down from the bottom edge.
    const int base = m_arrowOnTop ? arrowHeight + 1 : height() - arrowHeight - 1;
    const int tip = m_arrowOnTop ? 0 : height();
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - arrowHalfWidth, base);
    arrow.lineTo(m_arrowX, tip);
    arrow.lineTo(m_arrowX + arrowHalfWidth, base);
    arrow.closeSubpath();
    // The base of the arrow reaches one pixel into the body, so the union is a single shape and no
    // line is drawn between the two.
    return body.united(arrow);
}

void TranslationPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(), palette().color(QPalette::Window));
    // Half the pen lies outside the mask, which leaves a 1 px edge.
    painter.setPen(QPen(palette().color(QPalette::Mid), 2));
    painter.drawPath(outline());
}

void TranslationPopover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask is not scaled with the widget; without this a taller panel would be cut off at its
    // old outline.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void TranslationPopover::keyPressEvent(QKeyEvent *event)
{
    // Escape while the panel has the focus; eventFilter() handles the same key in the anchor's
    // window.
    if (event->key() == Qt::Key_Escape) {
        closeByItself();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Serves both the filters on the anchor and its window and the one on the application. While the
// panel is presented, an event of the anchor passes through both, so the first branch must
// tolerate being run twice for it.
bool TranslationPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor || watched == m_anchorWindow) {
        switch (event->type()) {
        // Moving the window sends no Move to the anchor inside it, which is why both are watched.
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible())
                reposition();
            return false;
        case QEvent::Show:
        case QEvent::Hide:
        // A new parent can mean a new window; updateVisibility() moves the filter there before it
        // decides anything.
        case QEvent::ParentChange:
            updateVisibility();
            return false;
        case QEvent::WindowActivate:
        case QEvent::ZOrderChange:
            // Raising the window must not bury its panel.
            if (isVisible() && watched == m_anchorWindow)
                raise();
            return false;
        default:
            break;
        }
    }
    // Seen from the application-wide filter, while presented.
    if (!m_presented || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // The press is never swallowed: a click that closes the panel still does its work where it
    // lands.
    if (event->type() == QEvent::MouseButtonPress) {
        const bool inside = widget->window() == this;
        // A press on the toggle is left to that control. Closing here would let its click open the
        // panel again.
        const bool onToggle = m_toggleControl && (widget == m_toggleControl || m_toggleControl->isAncestorOf(widget));
        // A popup (the target list) belongs to the panel.
        QWidget *opener = widget->window()->parentWidget();
        const bool onOwnPopup = opener && opener->window() == this;
        if (!inside && !onToggle && !onOwnPopup)
            closeByItself();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
               && widget->window() == m_anchorWindow) {
        // Swallowed, so that one Escape closes only the panel and does nothing else in the window.
        closeByItself();
        return true;
    }
    return false;
}

std::optional<TranslationPair> TranslationPopover::currentPair() const
{
    // The index is -1 for an empty list. Otherwise it is also the index into m_choices, because
    // refreshChoices() adds the items in that order; the two must always be changed together.
    const int index = m_targetChooser->currentIndex();
    if (index < 0 || index >= m_choices.size())
        return std::nullopt;
    return m_choices[index];
}

void TranslationPopover::showMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // A message changes the height of the panel, which may then no longer fit where it was.
    if (isVisible())
        reposition();
}

void TranslationPopover::refreshChoices()
{
    // Has to be read before the next two lines empty what it is read from.
    const std::optional<TranslationPair> previous = currentPair();
    m_choices.clear();
    m_targetChooser->clear();

    // Even without Apertium the detected language is named, and the panel explains what to install
    // instead of showing an empty view.
    if (!Capabilities::current().translation) {
        m_sourceLanguage->setText(m_detected == QLocale::AnyLanguage ? tr("Unknown language") : QLocale::languageToString(m_detected));
        m_targetChooser->setEnabled(false);
        cancelTranslation();
        m_translationView->hide();
        // What this installation can do is probed once per run of the application.
        showMessage(ApertiumTranslator::installAdvice() + QLatin1Char(' ') + tr("Then start Scrivo again."));
        return;
    }

    const QList<TranslationPair> installed = ApertiumTranslator::installedPairs();
    QList<TranslationPair> fromSource;
    if (m_detected == QLocale::AnyLanguage) {
        // Nothing to go by: every installed direction is offered.
        fromSource = installed;
        m_sourceLanguage->setText(tr("Unknown language"));
    } else {
        for (const TranslationPair &pair : installed)
            if (TranslationPair::codeNames(pair.sourceCode(), m_detected))
                fromSource.append(pair);
        m_sourceLanguage->setText(QLocale::languageToString(m_detected));
    }
    m_choices = orderForUser(fromSource);
    // With an unknown source the target alone would be ambiguous, so both ends are shown, such as
    // "English → Spanish". The mode is stored with the item to find it again after a refresh.
    for (const TranslationPair &pair : m_choices)
        m_targetChooser->addItem(m_detected == QLocale::AnyLanguage ? pair.sourceName() + QStringLiteral(" \u2192 ") + pair.targetName()
                                                                    : pair.targetName(),
                                 pair.mode());
    // The user's choice survives a refresh if that direction is still offered. Otherwise the first
    // item stays current, which is the best-ranked one.
    if (previous) {
        const int kept = m_targetChooser->findData(previous->mode());
        if (kept >= 0)
            m_targetChooser->setCurrentIndex(kept);
    }
    m_targetChooser->setEnabled(!m_choices.isEmpty());
    m_translationView->setVisible(!m_choices.isEmpty());

    if (m_choices.isEmpty()) {
        cancelTranslation();
        // With an unknown language all installed pairs are offered, so the list can then be empty
        // only if none is installed. The second message therefore always has a language to name.
        showMessage(installed.isEmpty()
                        ? ApertiumTranslator::installAdvice()
                        : tr("No installed Apertium language pair translates from %1. Install a pair for it (Debian "
                             "packages are named apertium-<from>-<to>, such as apertium-eng-spa), then translate again.")
                              .arg(QLocale::languageToString(m_detected)));
    } else {
        // Also removes an error left by an earlier translation.
        showMessage({});
    }
}

void TranslationPopover::cancelTranslation()
{
    if (m_stopper)
        m_stopper->stop();
    m_stopper.reset();
    // Stopping alone is not enough: a run that has just finished may already have posted its
    // result, and the new number makes finishTranslation() refuse it.
    ++m_generation;
    m_translating = false;
    // Forgotten along with the shown text, or asking for the same translation again would be taken
    // as already done.
    m_translatedKey.clear();
    m_translationView->clear();
}

void TranslationPopover::requestTranslation()
{
    const std::optional<TranslationPair> pair = currentPair();
    if (!pair || m_text.isEmpty())
        return;
    // The key names both direction and text. It is set when a request starts, so repeating the
    // request does nothing while it runs or after it has succeeded.
    const QString key = pair->mode() + QLatin1Char('\n') + m_text;
    if (key == m_translatedKey)
        return;
    m_translatedKey = key;

    // The queue runs one job at a time, so the new request would otherwise wait for the old run to
    // end by itself.
    if (m_stopper)
        m_stopper->stop();
    auto stopper = std::make_shared<ChildProcess::Stopper>();
    m_stopper = stopper;
    const quint64 generation = ++m_generation;
    m_translating = true;
    m_translationView->clear();
    m_translationView->setPlaceholderText(tr("Translating\u2026"));
    showMessage({});

    // The worker gets copies, because m_text, m_stopper and m_choices may change on the main
    // thread while it runs.
    const QString text = m_text;
    const TranslationPair chosen = *pair;
    m_queue->async([this, text, chosen, stopper, generation] {
        // A request already replaced is not started at all.
        if (stopper->wasStopped())
            return;
        const ApertiumTranslator::Result result = ApertiumTranslator::translate(text, chosen, stopper);
        // Whoever stopped the run has already updated the panel's state, so there is nothing to
        // report.
        if (result.stopped)
            return;
        // Queued, so that finishTranslation() runs in the panel's own thread, where widgets may be
        // touched.
        QMetaObject::invokeMethod(
            this, [this, generation, result] { finishTranslation(generation, result.translation, result.errorMessage); },
            Qt::QueuedConnection);
    });
}

void TranslationPopover::finishTranslation(quint64 generation, const QString &translation, const QString &error)
{
    // If request 5 has posted its result and the text then changes, cancelling makes the number 6
    // and the new request 7, so result 5 is dropped and cannot overwrite the newer state.
    if (generation != m_generation)
        return;
    m_translating = false;
    m_stopper.reset();
    // Otherwise an empty translation or an error would leave the view saying that it is still
    // translating.
    m_translationView->setPlaceholderText(QString());
    if (error.isEmpty()) {
        m_translationView->setPlainText(translation.trimmed());
    } else {
        // Tried again the next time the panel opens.
        m_translatedKey.clear();
        m_translationView->clear();
        showMessage(error);
    }
    // Sent after success and failure alike, but not for requests that were stopped or replaced.
    emit translationFinished();
}
