// The translation services: Apertium's pairs and runs, CLD2's detection.
#include "Platform/Translation/ApertiumTranslator.h"
#include "Platform/Translation/LanguageDetector.h"
#include "Platform/Translation/TranslationPair.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <thread>

namespace {

// A real translation needs both the program and the mode file of this pair, so either one missing
// makes the tests that translate skip instead of fail. The mode is looked up under
// dataDirectory(), which follows APERTIUM_DATADIR.
bool hasEnglishSpanish()
{
    return !ApertiumTranslator::program().isEmpty()
        && QFile::exists(ApertiumTranslator::dataDirectory() + QStringLiteral("/modes/eng-spa.mode"));
}

// Our own children, from every thread's list in /proc.
QList<pid_t> ownChildren()
{
    QList<pid_t> children;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // The kernel lists a child under the thread that started it. The stop test below translates on
    // a second thread, so the main thread's list alone could miss the pipeline.
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/children"));
        // A thread can end between the listing and this open. Its entry is then gone, and the
        // other threads still have to be read.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The pids are separated by spaces with one after the last, so "12 34 " splits into "12",
        // "34" and an empty piece. Without the check below, that piece would be added as pid 0.
        for (const QByteArray &pid : file.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                children.append(pid_t(pid.trimmed().toInt()));
    }
    return children;
}

// Sets an environment variable for the length of a scope. Two objects for the same name may
// overlap: they are destroyed in reverse order, so each puts back what it found.
class EnvironmentValue
{
public:
    // The old state is read in the initialisers, before the body overwrites it.
    EnvironmentValue(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so
        // m_had decides whether to restore or to unset.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The callers here pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

}

// Qt Test runs a test once for each row of its _data slot. Only the tests that start Apertium
// itself skip without it; the parsing, listing and detection tests run on any machine.
class tst_Translation : public QObject
{
    Q_OBJECT

private slots:
    void pairFromMode_data();
    void pairFromMode();
    void codeNamesDetectedLanguage_data();
    void codeNamesDetectedLanguage();
    void installedPairsComeFromTheModesFolder();

    void detectsLanguage_data();
    void detectsLanguage();

    void translatesARealSentence();
    void failuresSayWhatHappened_data();
    void failuresSayWhatHappened();
    void stopEndsTheWholePipeline();
};

void tst_Translation::pairFromMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("targetName");

    QTest::newRow("plain") << "eng-spa" << true << "eng" << "spa" << "Spanish";
    // Only the hyphen separates the sides. The underscore stays inside a code, so this gives "spa"
    // and "eng_US", and the variant shows up in the name as "(US)".
    QTest::newRow("target variant") << "spa-eng_US" << true << "spa" << "eng_US" << "English (US)";
    QTest::newRow("source variant") << "oci_aran-cat" << true << "oci_aran" << "cat" << "Catalan";
    QTest::newRow("two-letter codes") << "en-es" << true << "en" << "es" << "Spanish";
    QTest::newRow("macrolanguage") << "eng-hbs" << true << "eng" << "hbs" << "Serbo-Croatian";
    // A code without a known language name is shown as it stands.
    QTest::newRow("unknown to Qt") << "eng-xqz" << true << "eng" << "xqz" << "xqz";
    // Two hyphens make three parts. The mode is refused, not read as a pair with the target
    // "spa-tagger".
    QTest::newRow("debugging mode") << "eng-spa-tagger" << false << "" << "" << "";
    QTest::newRow("one side") << "eng" << false << "" << "" << "";
    QTest::newRow("empty side") << "-spa" << false << "" << "" << "";
    QTest::newRow("upper case") << "ENG-SPA" << false << "" << "" << "";
}

void tst_Translation::pairFromMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, valid);
    const auto pair = TranslationPair::fromMode(mode);
    QCOMPARE(pair.has_value(), valid);
    // Everything below dereferences the optional, which is empty for the refused rows.
    if (!valid)
        return;
    // The two codes must give back the very mode they were read from, since this is the name a
    // translation runs under.
    QCOMPARE(pair->mode(), mode);
    QTEST(pair->sourceCode(), "source");
    QTEST(pair->targetCode(), "target");
    QTEST(pair->targetName(), "targetName");
}

void tst_Translation::codeNamesDetectedLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("names");

    QTest::newRow("three letters") << "eng" << int(QLocale::English) << true;
    QTest::newRow("two letters") << "es" << int(QLocale::Spanish) << true;
    // The variant plays no part in the match: "eng_US" counts as English.
    QTest::newRow("with variant") << "eng_US" << int(QLocale::English) << true;
    QTest::newRow("other language") << "spa" << int(QLocale::English) << false;
    // The detector can answer Serbian while the pair is filed under the wider code "hbs", so the
    // two have to match.
    QTest::newRow("Serbian in Serbo-Croatian") << "hbs" << int(QLocale::Serbian) << true;
    QTest::newRow("Bokmål") << "nob" << int(QLocale::NorwegianBokmal) << true;
    // AnyLanguage is what the detector returns when it finds nothing. It must match no code, or
    // every pair would seem to fit.
    QTest::newRow("nothing detected") << "eng" << int(QLocale::AnyLanguage) << false;
}

void tst_Translation::codeNamesDetectedLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, language);
    QTEST(TranslationPair::codeNames(code, QLocale::Language(language)), "names");
}

void tst_Translation::installedPairsComeFromTheModesFolder()
{
    QTemporaryDir data;
    // mkpath() makes "modes" on the way and then a folder named "fra-cat.mode". A folder must not
    // be listed, however well its name fits.
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("modes/fra-cat.mode")));
    // The first two are the real pairs, created in the opposite order to the sorted list expected
    // below. The others fail by a third part, by having no suffix, or by a wrong one. The files
    // stay empty, as their names are enough.
    for (const char *name : {"spa-eng.mode", "eng-spa.mode", "eng-spa-morph.mode", "README", "cat-eng.txt"}) {
        QFile file(data.path() + QStringLiteral("/modes/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const EnvironmentValue folder("APERTIUM_DATADIR", data.path().toLocal8Bit());
    QCOMPARE(ApertiumTranslator::dataDirectory(), data.path());
    QStringList modes;
    for (const TranslationPair &pair : ApertiumTranslator::installedPairs())
        modes << pair.mode();
    QCOMPARE(modes, QStringList({QStringLiteral("eng-spa"), QStringLiteral("spa-eng")}));

    // The first value is still in force here and is put back when this one goes. The call below
    // must read the variable anew and give an empty list for a folder that does not exist.
    const EnvironmentValue empty("APERTIUM_DATADIR", (data.path() + QStringLiteral("/missing")).toLocal8Bit());
    QVERIFY(ApertiumTranslator::installedPairs().isEmpty());
}

void tst_Translation::detectsLanguage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("language");

    QTest::newRow("English") << "The weather was cold, so we stayed at home and read books all afternoon."
                             << int(QLocale::English);
    QTest::newRow("Spanish") << "El tiempo era frío, así que nos quedamos en casa leyendo libros toda la tarde."
                             << int(QLocale::Spanish);
    QTest::newRow("German") << "Das Wetter war kalt, also blieben wir zu Hause und lasen den ganzen Nachmittag Bücher."
                            << int(QLocale::German);
    QTest::newRow("Russian") << "Погода была холодной, поэтому мы остались дома и весь день читали книги."
                             << int(QLocale::Russian);
    // Digits carry no language, so the answer is AnyLanguage and not a guess.
    QTest::newRow("digits only") << "12345 678 90" << int(QLocale::AnyLanguage);
    QTest::newRow("empty") << "" << int(QLocale::AnyLanguage);
}

void tst_Translation::detectsLanguage()
{
    QFETCH(QString, text);
    QTEST(int(LanguageDetector::detect(text)), "language");
}

void tst_Translation::translatesARealSentence()
{
    if (!hasEnglishSpanish())
        QSKIP("Apertium with the English-Spanish pair is not installed (scripts/install-deps installs it)");
    // The dereference below needs no check, because "eng-spa" is a well-formed mode whatever is
    // installed.
    const auto pair = TranslationPair::fromMode(QStringLiteral("eng-spa"));
    const ApertiumTranslator::Result result = ApertiumTranslator::translate(
        QStringLiteral("The cat is sleeping on the big table.\n\nIt is happy."), *pair);
    QVERIFY2(result.succeeded(), qPrintable(result.errorMessage));
    // Paragraphs stay apart.
    const QStringList paragraphs = result.translation.split(QStringLiteral("\n\n"));
    // QCOMPARE leaves the function on a mismatch, so both indexes below are in range.
    QCOMPARE(paragraphs.size(), 2);
    QCOMPARE(paragraphs[0], QStringLiteral("El gato está durmiendo en la mesa grande."));
    QCOMPARE(paragraphs[1].trimmed(), QStringLiteral("Es feliz."));
}

void tst_Translation::failuresSayWhatHappened_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("apertiumOnPath");
    QTest::addColumn<QStringList>("mentions");

    // "eng-xqz" is well formed and so passes fromMode(). The failure comes from the run itself,
    // and its exit status and text must reach the message.
    QTest::newRow("pair not installed") << "eng-xqz" << true
                                        << QStringList{QStringLiteral("exit status 1"), QStringLiteral("xqz"),
                                                       QStringLiteral("does not exist")};
    // PATH will point at an empty folder, so no program can be found. The message then has to name
    // the package to install.
    QTest::newRow("apertium not installed") << "eng-spa" << false
                                            << QStringList{QStringLiteral("apertium-eng-spa"), QStringLiteral("install")};
}

void tst_Translation::failuresSayWhatHappened()
{
    QFETCH(QString, mode);
    QFETCH(bool, apertiumOnPath);
    QFETCH(QStringList, mentions);
    if (apertiumOnPath && ApertiumTranslator::program().isEmpty())
        QSKIP("Apertium is not installed (scripts/install-deps installs it)");
    QTemporaryDir emptyFolder;
    // The optional lets PATH be changed in one branch only and still last until the function ends.
    // A plain local inside the if would restore PATH before translate() runs. It is declared after
    // the folder, so PATH is restored before the folder is removed.
    std::optional<EnvironmentValue> path;
    if (!apertiumOnPath)
        path.emplace("PATH", emptyFolder.path().toLocal8Bit());

    const ApertiumTranslator::Result result = ApertiumTranslator::translate(QStringLiteral("Hello there."),
                                                                            *TranslationPair::fromMode(mode));
    QVERIFY(!result.succeeded());
    QVERIFY(!result.stopped);
    QVERIFY(result.translation.isEmpty());
    for (const QString &word : mentions)
        QVERIFY2(result.errorMessage.contains(word, Qt::CaseInsensitive), qPrintable(result.errorMessage));
}

void tst_Translation::stopEndsTheWholePipeline()
{
    if (!hasEnglishSpanish())
        QSKIP("Apertium with the English-Spanish pair is not installed (scripts/install-deps installs it)");
    // The first child found below is taken for the pipeline, which holds only if there was none
    // before.
    QVERIFY2(ownChildren().isEmpty(), "starts with no children of its own");
    // Minutes of work, so that it is surely still running when stopped.
    const QString text = QStringLiteral("The cat is sleeping on the big table. ").repeated(300000);
    // Shared between this thread, which stops the run, and the worker, which is inside translate()
    // at that time.
    auto stopper = std::make_shared<ChildProcess::Stopper>();
    ApertiumTranslator::Result result;
    std::thread worker([&] { result = ApertiumTranslator::translate(text, *TranslationPair::fromMode(QStringLiteral("eng-spa")), stopper); });

    // A group has the pid of its first process as its id. Once that is known, kill() with -group
    // and signal 0 sends nothing and only asks whether the group exists; ESRCH means that no
    // process is left in it.
    pid_t group = -1;
    QTRY_VERIFY_WITH_TIMEOUT((group = ownChildren().value(0, -1)) > 0, 20000);
    // The child may be seen before it has moved into its own group.
    QTRY_COMPARE_WITH_TIMEOUT(getpgid(group), group, 20000);
    stopper->stop();
    // Every stage of the pipeline got the signal, not only the shell that
    // started it: stages left running would hold on for a minute or more.
    const bool groupEnded = QTest::qWaitFor([&] { return ::kill(-group, 0) != 0 && errno == ESRCH; }, 20000);
    // The outcome of the wait is kept in a variable and checked only after the join. A failing
    // QVERIFY returns at once, and destroying a thread that is not joined ends the whole program.
    // The join also makes result ready to read.
    worker.join();
    QVERIFY(groupEnded);

    // A stop is neither a success nor an error: it has its own flag and leaves the message empty,
    // unlike the failures above.
    QVERIFY(result.stopped);
    QVERIFY(!result.succeeded());
    QVERIFY(result.errorMessage.isEmpty());
}

SCRIVO_TEST_MAIN(tst_Translation)
#include "tst_translation.moc"
