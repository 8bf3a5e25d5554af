// The popover's view on its own: the search rule, the list's height, what
// each part shows for its state, and the two settings it writes.
#include "Capture/AppSettings.h"
#include "Capture/ScrivoTable.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/StatusMenuActionRow.h"
#include "MenuBar/StatusMenuActions.h"
#include "MenuBar/StatusMenuCaptureSection.h"
#include "MenuBar/StatusMenuEmptyHistoryView.h"
#include "MenuBar/StatusMenuFooter.h"
#include "MenuBar/StatusMenuHistoryRow.h"
#include "MenuBar/StatusMenuHistorySection.h"
#include "MenuBar/StatusMenuPreferenceRow.h"
#include "MenuBar/StatusMenuPreferencesSection.h"
#include "MenuBar/StatusMenuSwitch.h"
#include "MenuBar/StatusMenuView.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Defaults/UserDefaults.h"

#include "TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The index fills three fields: index 2 gives source index 2, tint index 2 and identity 102. The
// id is random, so entries with equal titles still differ.
StatusMenuHistoryItem entry(const QString &title, int index, std::optional<ScrivoTable> table = std::nullopt)
{
    StatusMenuHistoryItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.table = std::move(table);
    item.sourceIndex = index;
    item.tintIndex = index;
    item.identity = 100 + index;
    return item;
}

// The word "Invoice" stands only in a cell. The search test relies on this to show that cells are
// searched as well as titles.
ScrivoTable invoiceTable()
{
    ScrivoTable table;
    table.rows = {{{QStringLiteral("Item")}, {QStringLiteral("Price")}},
                  {{QStringLiteral("Invoice 42")}, {QStringLiteral("9.50")}}};
    return table;
}

// A history whose titles are given, newest first.
QList<StatusMenuHistoryItem> history(const QStringList &titles)
{
    QList<StatusMenuHistoryItem> items;
    for (int i = 0; i < titles.size(); ++i)
        items.append(entry(titles.at(i), i));
    return items;
}

// Ids are random, so lists are compared by their titles, which also checks the order.
QStringList titlesOf(const QList<StatusMenuHistoryItem> &items)
{
    QStringList titles;
    for (const StatusMenuHistoryItem &item : items)
        titles.append(item.title);
    return titles;
}

// Sets just the two abilities that decide which capture rows appear; the others keep their
// defaults.
Capabilities capabilities(bool table, bool translation)
{
    Capabilities c;
    c.tableCapture = table;
    c.translation = translation;
    return c;
}

// The two settings are read at the moment of the call, so a test that needs other values must
// store them, and set its capabilities, before it makes the view. The same items go in for both
// lists, which fits a view without a search.
std::unique_ptr<StatusMenuView> makeView(const QList<StatusMenuHistoryItem> &items,
                                         std::shared_ptr<StatusMenuActions> actions = {},
                                         const QString &captureShortcut = QStringLiteral("Shift+Super+2"))
{
    // A null argument is replaced by an actions object without callbacks. A test that wants to
    // watch a callback passes its own.
    if (!actions)
        actions = std::make_shared<StatusMenuActions>(nullptr);
    return std::make_unique<StatusMenuView>(actions, captureShortcut, QStringLiteral("Shift+Super+1"),
                                            QStringLiteral("Ctrl+Shift+1"), QStringLiteral("Ctrl+Shift+Backspace"),
                                            AppSettings::keepLineBreaks(), AppSettings::openURLFromCopied(), QString(),
                                            items, items);
}

// Reads the row widgets, not the view's items, so it covers what the list really displays.
QStringList shownTitles(const StatusMenuHistorySection *section)
{
    QStringList titles;
    for (const StatusMenuHistoryRow *row : section->visibleRows())
        titles.append(row->title());
    return titles;
}

}

// The tests share two pieces of process-wide state, the standard UserDefaults and the capabilities
// override. init() sets both to a known start before each test and data row, and cleanup() clears
// the override. Tests that check visibility or geometry show the view and wait for its window
// first, since isVisible() is false for children of a hidden window.
class StatusMenuViewTest : public QObject
{
    Q_OBJECT

private slots:
    // With the two keys removed, the settings fall back to their defaults. Both optional capture
    // rows are on unless a test sets another override.
    void init()
    {
        UserDefaults::standard().remove(AppSettings::Keys::keepLineBreaks);
        UserDefaults::standard().remove(AppSettings::Keys::openURLFromCopied);
        Capabilities::setOverrideForTesting(capabilities(true, true));
    }

    // Qt Test calls this after a failed test too, so an override never leaks into the next one.
    void cleanup() { Capabilities::setOverrideForTesting(std::nullopt); }

    void searchRule_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");

        // These titles must stay equal, in order, to the ones searchRule() builds. The second has
        // a precomposed é, while the fourth has an e followed by a combining accent.
        const QStringList all{"Hello World", "caf\u00e9 au lait", "Prices", "Cre\u0301me", "2 lines\nsecond World"};
        QTest::newRow("empty query") << QString() << all;
        // Trimming leaves nothing of this query, so it counts as empty and all entries stay.
        QTest::newRow("blank query") << QStringLiteral("  \t\n ") << all;
        QTest::newRow("case does not matter") << QStringLiteral("hELLO") << QStringList{"Hello World"};
        // The second hit is in the second line of its title, so the search covers the whole title
        // and not just the line a row shows.
        QTest::newRow("trimmed before searching") << QStringLiteral("  world ")
                                                  << QStringList{"Hello World", "2 lines\nsecond World"};
        QTest::newRow("a word only in a table's cells") << QStringLiteral("invoice") << QStringList{"Prices"};
        QTest::newRow("NFD query, NFC title") << QStringLiteral("cafe\u0301") << QStringList{"caf\u00e9 au lait"};
        // This needs two steps at once: the capital É must match in lower case, and the single
        // character must match the two-character form in the title.
        QTest::newRow("NFC query, NFD title") << QStringLiteral("cr\u00c9me") << QStringList{"Cre\u0301me"};
        QTest::newRow("nothing matches") << QStringLiteral("zebra") << QStringList{};
        // Inner white space is part of the query.
        QTest::newRow("inner space kept") << QStringLiteral("hello  world") << QStringList{};
    }

    void searchRule()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QList<StatusMenuHistoryItem> items = history({"Hello World", "caf\u00e9 au lait", "Prices", "Cre\u0301me",
                                                      "2 lines\nsecond World"});
        // Index 2 is "Prices", whose title does not contain "invoice"; that query can find it only
        // through the table.
        items[2].table = invoiceTable();
        QCOMPARE(titlesOf(StatusMenuView::filtered(items, query)), shown);

        // The view applies the same rule, keeps the query as typed, and keeps the order.
        auto view = makeView(items);
        // For "  world " the view must filter by the trimmed word yet return the query with its
        // spaces. The full list stays untouched by the search.
        view->applySearch(query);
        QCOMPARE(view->searchText(), query);
        QCOMPARE(titlesOf(view->visibleItems()), shown);
        QCOMPARE(titlesOf(view->allItems()), titlesOf(items));
    }

    void heights_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<int>("listHeight"); // -1: the empty-history hint
        QTest::addColumn<int>("popoverHeight");

        // A list of n rows is 28 × n − 3 high: 25 for one row, 81 for three. From nine rows on it
        // stays at 249, so 9 and 12 entries give the same popover.
        QTest::newRow("0 entries, translation") << 0 << false << true << -1 << 346;
        QTest::newRow("1 entry, translation") << 1 << false << true << 25 << 319;
        QTest::newRow("9 entries, translation") << 9 << false << true << 249 << 543;
        QTest::newRow("12 entries, translation") << 12 << false << true << 249 << 543;
        // The parts around the list take 294 with two capture rows (319 − 25), 41 less with one
        // and 41 more with three. The empty hint takes 52, so this row is 253 + 52 = 305 and the
        // first is 294 + 52 = 346.
        QTest::newRow("0 entries, capture text only") << 0 << false << false << -1 << 305;
        QTest::newRow("3 entries, both") << 3 << true << true << 81 << 416;
        QTest::newRow("20 entries, both") << 20 << true << true << 249 << 584;
    }

    // The list is at most nine rows high; the popover's height adds the fixed parts.
    void heights()
    {
        QFETCH(int, entries);
        QFETCH(bool, table);
        QFETCH(bool, translation);
        QFETCH(int, listHeight);
        QFETCH(int, popoverHeight);
        // popoverHeight() is given only the number of entries, so the capture rows it allows for
        // come from this override, which has to be set first.
        Capabilities::setOverrideForTesting(capabilities(table, translation));

        QCOMPARE(HVStatusMenuController::popoverHeight(entries), popoverHeight);
        QStringList titles;
        for (int i = 0; i < entries; ++i)
            titles.append(QStringLiteral("entry %1").arg(i));
        auto view = makeView(history(titles));
        // The view gets exactly the calculated height; the checks below then show whether its
        // parts really add up to it.
        view->setFixedHeight(popoverHeight);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        StatusMenuHistorySection *section = view->historySection();
        if (listHeight < 0) {
            QVERIFY(section->emptyView() && section->emptyView()->isVisible());
            QVERIFY(section->emptyView()->height() >= StatusMenuEmptyHistoryView::minimumHeight);
        } else {
            QVERIFY(section->listView()->isVisible());
            QCOMPARE(section->listView()->height(), listHeight);
        }
        // Every part fits: the footer ends at the popover's bottom edge.
        const QWidget *footer = view->footer();
        // The footer's lower edge in view coordinates must equal the height exactly: a larger
        // value means parts are cut off, a smaller one means a gap.
        QCOMPARE(footer->mapTo(view.get(), QPoint(0, footer->height())).y(), popoverHeight);
        // The footer keeps its 75 here, so the fit above was not reached by squeezing or
        // stretching it.
        QCOMPARE(footer->height(), 34 + 1 + 40);
    }

    // Text capture is present in every row. The others are added independently, and table capture
    // comes before translation when both exist.
    void captureRows_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("neither") << false << false << QStringList{"Capture Text"};
        QTest::newRow("translation") << false << true << QStringList{"Capture Text", "Capture & Translate"};
        QTest::newRow("tables") << true << false << QStringList{"Capture Text", "Capture Table"};
        QTest::newRow("both") << true << true << QStringList{"Capture Text", "Capture Table", "Capture & Translate"};
    }

    void captureRows()
    {
        QFETCH(bool, table);
        QFETCH(bool, translation);
        QFETCH(QStringList, rows);
        Capabilities::setOverrideForTesting(capabilities(table, translation));
        auto view = makeView({});
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));

        QStringList titles;
        const QList<StatusMenuActionRow *> shown = view->captureSection()->rows();
        for (const StatusMenuActionRow *row : shown)
            titles.append(row->title);
        QCOMPARE(titles, rows);
        for (int i = 0; i < shown.size(); ++i) {
            // Only the first row carries the caption.
            QCOMPARE(shown.at(i)->shortcutCaption()->isVisible(), i == 0);
            // Button title and shortcut are shown whole.
            const QPushButton *button = shown.at(i)->commandButton();
            // The button must be at least as wide as its text, or the title would be cut.
            QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(shown.at(i)->title));
            const QLabel *capsule = shown.at(i)->shortcutCapsule();
            QVERIFY(capsule->width() >= capsule->fontMetrics().horizontalAdvance(capsule->text()));
            // QRect::right() is left + width − 1, so being less than the row's width means that
            // the capsule ends inside the row.
            QVERIFY(capsule->geometry().right() < shown.at(i)->width());
            // Plain text keeps the label from reading a shortcut's text as markup.
            QCOMPARE(capsule->textFormat(), Qt::PlainText);
        }
        QCOMPARE(view->captureSection()->height(), StatusMenuCaptureSection::sectionHeight(int(rows.size())));
    }

    void shortcutTextsShownAsGiven()
    {
        auto view = makeView({}, {}, QStringLiteral("Add shortcut"));
        // Three rows exist because init() turned both optional captures on. The second and third
        // texts are the fixed ones from makeView().
        const QList<StatusMenuActionRow *> rows = view->captureSection()->rows();
        QCOMPARE(rows.at(0)->shortcutCapsule()->text(), QStringLiteral("Add shortcut"));
        QCOMPARE(rows.at(1)->shortcutCapsule()->text(), QStringLiteral("Shift+Super+1"));
        QCOMPARE(rows.at(2)->shortcutCapsule()->text(), QStringLiteral("Ctrl+Shift+1"));
        // The label is found by its object name, so renaming that object breaks this lookup.
        QCOMPARE(view->footer()->findChild<QLabel *>(QStringLiteral("clearShortcutLabel"))->text(),
                 QStringLiteral("Ctrl+Shift+Backspace"));
        QCOMPARE(view->footer()->settingsButton()->toolTip(), QStringLiteral("Settings"));
    }

    void emptyHintOrNoMatch_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("shows"); // "list", "empty" or "no match"

        QTest::newRow("empty history") << QStringList{} << QString() << QStringLiteral("empty");
        // The stored query is not empty, though it finds everything there is.
        QTest::newRow("empty history, blank query") << QStringList{} << QStringLiteral("   ")
                                                    << QStringLiteral("no match");
        QTest::newRow("nothing found") << QStringList{"alpha"} << QStringLiteral("beta") << QStringLiteral("no match");
        QTest::newRow("found") << QStringList{"alpha"} << QStringLiteral("ALP") << QStringLiteral("list");
    }

    void emptyHintOrNoMatch()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, query);
        QFETCH(QString, shows);
        auto view = makeView(history(titles));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // setText() emits textChanged, so the query reaches the view through the field, not
        // through applySearch() as in searchRule().
        view->historySection()->searchField()->setText(query);
        StatusMenuHistorySection *section = view->historySection();
        QCOMPARE(section->listView()->isVisible(), shows == QLatin1String("list"));
        // The hint widget may not exist when there are entries, so its pointer is tested before
        // its visibility. Of the three states, exactly one may show.
        QCOMPARE(section->emptyView() && section->emptyView()->isVisible(), shows == QLatin1String("empty"));
        QCOMPARE(section->noMatchLabel()->isVisible(), shows == QLatin1String("no match"));
        if (shows == QLatin1String("no match"))
            QCOMPARE(section->noMatchLabel()->text(), QStringLiteral("No matching captures"));
    }

    // Rows keep the tint of their place in the whole history; titles are text, never markup or mnemonics.
    void rowsShowTitlesAsText()
    {
        auto view = makeView(history({"<b>bold</b> & co", "second\nline", "third", "fourth"}));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The letter drops only "third". The remaining rows now have positions that differ from
        // their places in the history.
        view->historySection()->searchField()->setText(QStringLiteral("o"));
        const QList<StatusMenuHistoryRow *> rows = view->historySection()->visibleRows();
        QCOMPARE(shownTitles(view->historySection()), (QStringList{"<b>bold</b> & co", "second\nline", "fourth"}));
        // In button text a single & marks a mnemonic, so it is doubled to appear as one. The row's
        // title keeps the original text.
        QCOMPARE(rows.at(0)->copyButton()->text(), QStringLiteral("<b>bold</b> && co"));
        // Only the first line is shown, and the ellipsis stands for the rest.
        QCOMPARE(rows.at(1)->copyButton()->text(), QStringLiteral("second\u2026"));
        // "fourth" is the third visible row but has index 3 in the history, so its tint is 3 and
        // its colour does not change during a search.
        QCOMPARE(rows.at(2)->tintIndex(), 3);
        QCOMPARE(StatusMenuHistoryRow::tint(rows.at(2)->tintIndex()), StatusMenuHistoryRow::tintPalette().at(3));
        // Tint numbers wrap around: 7 gives the first colour again.
        QCOMPARE(StatusMenuHistoryRow::tint(7), StatusMenuHistoryRow::tintPalette().at(0));
        // A long title is cut to the row, ending in an ellipsis.
        const QString longTitle = QString(2000, QLatin1Char('w'));
        const QString shown = StatusMenuHistoryRow::shownTitle(longTitle, rows.at(0)->copyButton()->font(), 200);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The ellipsis counts towards the limit, so the shortened text as a whole must fit in 200
        // pixels.
        QVERIFY(rows.at(0)->copyButton()->fontMetrics().horizontalAdvance(shown) <= 200);
    }

    // Only the rows in sight exist; scrolling shows the later entries.
    void longHistoryScrolls()
    {
        QStringList titles;
        for (int i = 0; i < 200; ++i)
            titles.append(QStringLiteral("entry %1").arg(i));
        auto view = makeView(history(titles));
        view->setFixedHeight(HVStatusMenuController::popoverHeight(200));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        StatusMenuHistorySection *section = view->historySection();
        QCOMPARE(shownTitles(section).first(), QStringLiteral("entry 0"));
        // findChildren() also counts hidden rows, so this limits the widgets created, not just
        // those in view: nine fit in the list and one more is allowed, for 200 entries.
        QVERIFY(section->findChildren<StatusMenuHistoryRow *>().size() <= 10);
        QScrollBar *bar = section->listView()->verticalScrollBar();
        // Nothing waits for the event loop afterwards, so the rows have to be updated while the
        // scroll bar's value changes.
        bar->setValue(bar->maximum());
        QCOMPARE(shownTitles(section).last(), QStringLiteral("entry 199"));
        QVERIFY(section->findChildren<StatusMenuHistoryRow *>().size() <= 10);
        // The rows shown are whole rows of the list, in order.
        const QList<StatusMenuHistoryRow *> rows = section->visibleRows();
        // An equal step between neighbours rules out gaps, overlaps and rows that were reused in
        // the wrong order.
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(rows.at(i)->y() - rows.at(i - 1)->y(), StatusMenuHistoryRow::rowHeight + 3);
    }

    // A flipped switch is written at once, and only its own key.
    void switchesWriteTheirKeys()
    {
        // This key is stored as on before the view reads it. The line-break key stays absent, so
        // its switch below shows the default, which is also on.
        UserDefaults::standard().setBool(AppSettings::Keys::openURLFromCopied, true);
        auto view = makeView({});
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        StatusMenuSwitch *lineBreaks = view->preferencesSection()->keepLineBreaksRow()->toggle();
        StatusMenuSwitch *links = view->preferencesSection()->openURLsRow()->toggle();
        QCOMPARE(view->preferencesSection()->keepLineBreaksRow()->titleLabel()->text(),
                 QStringLiteral("Keep line breaks"));
        QCOMPARE(view->preferencesSection()->openURLsRow()->titleLabel()->text(),
                 QStringLiteral("Open URLs detected from captures"));
        QVERIFY(lineBreaks->isChecked());
        QVERIFY(links->isChecked());

        QTest::mouseClick(lineBreaks, Qt::LeftButton);
        QVERIFY(!lineBreaks->isChecked());
        // The entry must be a real boolean, since a string "false" would not compare equal.
        QCOMPARE(UserDefaults::standard().value(AppSettings::Keys::keepLineBreaks), UserDefaults::Value(false));
        QVERIFY(!AppSettings::keepLineBreaks());
        // The link setting is still on after the first click, which shows that one switch does not
        // write the other's key.
        QVERIFY(AppSettings::openURLFromCopied());
        QTest::mouseClick(links, Qt::LeftButton);
        QVERIFY(!AppSettings::openURLFromCopied());
        QVERIFY(!view->openURLs());
        QVERIFY(!view->keepLineBreaks());
    }

    // The deletion is asked for first; then the entry leaves this opening's lists.
    void deleteAsksFirstThenDropsTheEntry()
    {
        auto actions = std::make_shared<StatusMenuActions>(nullptr);
        QList<QStringList> listsWhenAsked;
        QList<StatusMenuHistoryItem> asked;
        // The callback needs the view, but the view is made from the actions that hold the
        // callback. The pointer is captured by reference and filled in before deleteItem() runs.
        StatusMenuView *viewPointer = nullptr;
        actions->deleteHistoryItem = [&](const StatusMenuHistoryItem &item) {
            asked.append(item);
            // Copies the titles during the call, so the order can be checked afterwards: all three
            // entries must still be listed when the deletion is asked for.
            listsWhenAsked.append(titlesOf(viewPointer->allItems()));
        };
        const QList<StatusMenuHistoryItem> items = history({"one", "two", "three"});
        auto view = makeView(items, actions);
        viewPointer = view.get();
        // The search leaves "two" and "three". After "two" is deleted, only "three" is visible
        // while the full list holds "one" and "three", so the deletion reaches both lists and
        // keeps the query.
        view->applySearch(QStringLiteral("t"));
        view->deleteItem(items.at(1));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first(), items.at(1));
        QCOMPARE(listsWhenAsked.first(), (QStringList{"one", "two", "three"}));
        QCOMPARE(titlesOf(view->allItems()), (QStringList{"one", "three"}));
        QCOMPARE(titlesOf(view->visibleItems()), QStringList{"three"});
        QCOMPARE(view->searchText(), QStringLiteral("t"));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so its meta-object code is included after
// the definition.
SCRIVO_TEST_MAIN(StatusMenuViewTest)
#include "tst_statusmenuview.moc"
