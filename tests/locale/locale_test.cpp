// Languages, translator loading against the compiled translation files of the
// build tree, and the label/tooltip/key split of translated texts.

#include "support/testapp.h"
#include "util/locale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// The translation files compiled in the build tree, under translations/.
const QString resourcesDir = QStringLiteral(RUVA_BINARY_DIR "/resources");

class Locale : public ::testing::Test
{
protected:
    // The application is made once for the whole suite.
    static void SetUpTestSuite() { ruva_test::app(); }
    // Puts English back so that no translator loaded by one test carries over to the next.
    void TearDown() override { ruva::setLanguage("English (US)", resourcesDir); }

    // Runs setLanguage and returns what it printed.
    static std::string setLanguage(const QString &name, const QString &dir, QLocale *out = nullptr)
    {
        ::testing::internal::CaptureStdout();
        // Stdout is captured around the call, so the "loading ... ok/failed" lines can be checked.
        QLocale l = ruva::setLanguage(name, dir);
        if (out)
            *out = l;
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(Locale, LanguageNamesAndSynonyms)
{
    // A language name, the system locale name, and the locale name getLocale must give; an empty
    // name uses the system locale.
    const struct {
        const char *name;
        const char *system;
        const char *locale;
    } cases[] = {
        {"", "zh_CN", "zh_CN"},
        {"", "de_DE", "de_DE"},
        {"", "", "C"},
        {"", "xx_YY", "C"},
        {"English", "de_DE", "C"},
        {"English (US)", "de_DE", "C"},
        {"Dutch", "", "nl_NL"},
        {"nl_NL", "", "nl_NL"},
        {"pt_PT", "", "pt_PT"},
        {"Portuguese", "", "pt_PT"},
        {"Portuguese (BR)", "", "pt_BR"},
        {"Chinese (traditional)", "", "zh_TW"},
        {"zh_TW", "", "zh_TW"},
        {"Chinese (simplified)", "", "zh_CN"},
        {"Klingon", "nl_NL", "C"},
        {"dutch", "", "C"}, // names are matched exactly
    };
    for (const auto &c : cases)
        EXPECT_EQ(ruva::getLocale(c.name, c.system).name().toStdString(), c.locale)
            << c.name << " / " << c.system;
    EXPECT_EQ(ruva::languages().size(), 13);
    // Each synonym must resolve to a non-empty language name even when the system locale is
    // unknown.
    for (const auto &synonym : ruva::languageSynonyms())
        EXPECT_NE(ruva::languageName(synonym.first, "xx").toStdString(), "")
            << synonym.first.toStdString();
}

TEST_F(Locale, EmptyNameFollowsTheSystemLocale)
{
    // The test runs with the system locale set to zh_CN.
    EXPECT_EQ(ruva::getLocale("").name(), "zh_CN");
    EXPECT_EQ(ruva::languageName("", QLocale::system().name()), "Chinese (simplified)");
}

TEST_F(Locale, DutchLoadsTheCompiledTranslation)
{
    ASSERT_TRUE(QFile::exists(resourcesDir + "/translations/ruva_nl.qm"));
    QLocale l;
    std::string printed = setLanguage("Dutch", resourcesDir, &l);
    EXPECT_EQ(l.name(), "nl_NL");
    EXPECT_NE(printed.find("loading ruva Dutch: ok\n"), std::string::npos) << printed;
    // Qt's own translations are a separate package; either way the line is printed.
    EXPECT_TRUE(printed.find("loading qt Dutch: ok\n") != std::string::npos ||
                printed.find("loading qt Dutch: failed\n") != std::string::npos)
        << printed;

    // Translations are looked up per context.
    EXPECT_EQ(ruva::translate("menu", "File"), "Bestand");
    // Label, tooltip and key are split at ":::" before translating, and the English key stays as
    // the action's name.
    ruva::Translation t =
        ruva::translate("menu", "Previous cell ::: Go back to the previous cell.");
    EXPECT_EQ(t, "Vorige cel");
    EXPECT_EQ(t.tt, "Terug naar de vorige cel.");
    EXPECT_EQ(t.key, "Previous cell");
    EXPECT_EQ(t.original, "Previous cell ::: Go back to the previous cell.");
    // A comma list is translated as a whole string.
    EXPECT_EQ(ruva::translate("editor", "Close, Discard, Cancel, Save"),
              "Sluiten, Verwerpen, Annuleren, Opslaan");
    // Another context is not translated.
    EXPECT_EQ(ruva::translate("elsewhere", "File"), "File");
}

TEST_F(Locale, UnknownLanguageRemovesEarlierTranslators)
{
    setLanguage("Dutch", resourcesDir);
    ASSERT_EQ(ruva::translate("menu", "File"), "Bestand");
    QLocale l;
    std::string printed = setLanguage("Klingon", resourcesDir, &l);
    // An unknown name gives the C locale, prints no loading lines and drops the Dutch translator.
    EXPECT_EQ(l, QLocale::c());
    EXPECT_EQ(printed, "");
    EXPECT_EQ(ruva::translate("menu", "File"), "File");
}

TEST_F(Locale, MissingTranslationIsReported)
{
    QTemporaryDir empty;
    // The empty folder has no translation file, so loading fails and the text stays English.
    std::string printed = setLanguage("German", empty.path());
    EXPECT_NE(printed.find("loading ruva German: failed\n"), std::string::npos) << printed;
    EXPECT_EQ(ruva::translate("menu", "File"), "File");
}

TEST_F(Locale, RegionalLanguageFallsBackToTheLanguageFile)
{
    // Only a plain Portuguese file exists: Portuguese (BR) uses it.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("translations");
    // The Dutch file is copied under the Portuguese name, so finding "Bestand" proves that this
    // file was the one loaded.
    ASSERT_TRUE(QFile::copy(resourcesDir + "/translations/ruva_nl.qm",
                            dir.path() + "/translations/ruva_pt.qm"));
    std::string printed = setLanguage("Portuguese (BR)", dir.path());
    EXPECT_NE(printed.find("loading ruva Portuguese (BR): ok\n"), std::string::npos) << printed;
    EXPECT_EQ(ruva::translate("menu", "File"), "Bestand");
    // A regional file wins over the plain one.
    ASSERT_TRUE(QFile::copy(resourcesDir + "/translations/ruva_nl.qm",
                            dir.path() + "/translations/ruva_pt_BR.qm"));
    // With the plain file removed, only the regional file can make the load succeed.
    QFile::remove(dir.path() + "/translations/ruva_pt.qm");
    printed = setLanguage("Portuguese (BR)", dir.path());
    EXPECT_NE(printed.find("loading ruva Portuguese (BR): ok\n"), std::string::npos) << printed;
}

TEST_F(Locale, LabelTooltipAndKey)
{
    // Only the first ":::" splits. The label loses only trailing space and the tooltip only
    // leading space, while the key is trimmed on both sides; for example, " Label\t:::\n tip "
    // gives " Label", "tip " and "Label".
    const struct {
        const char *text, *label, *tt, *key;
    } cases[] = {
        {"Previous cell ::: Go back to the previous cell.", "Previous cell",
         "Go back to the previous cell.", "Previous cell"},
        {"  Plain text  ", "  Plain text  ", "", "Plain text"},
        {"a ::: b ::: c", "a", "b ::: c", "a"},
        {" Label\t:::\n tip ", " Label", "tip ", "Label"},
        {":::only tip", "", "only tip", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        ruva::Translation t = ruva::translate("nowhere", c.text);
        EXPECT_EQ(t, QString(c.label)) << c.text;
        EXPECT_EQ(t.tt, QString(c.tt)) << c.text;
        EXPECT_EQ(t.key, QString(c.key)) << c.text;
        // The untranslated text is kept whole, whatever the split.
        EXPECT_EQ(t.original, QString(c.text));
    }
}

} // namespace
