// The tree window in either language, used through its drawn widgets: in
// Spanish, the system's own, and in English through the catalogue. The
// search field takes the text the window shows ("Propuestas", "Proposals",
// typed key by key) and the window's code searches the system's own rows
// with it, so the same rows are found in both; a second Enter goes on to the
// next one.

#include "QtTreeSession.h"
#include "support/Waiting.h"

#include "treewindow/TreeWindowLayout.h"

#include "classlib/TranslatorClass.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>

namespace {

namespace C = qurvo::Control;
using qttree::waitFor;

struct LanguageCase {
    const char* name;
    const char* language;
    const char* typed; // what the user types
    const char* row;   // how the window shows the rows found (UTF-8)
    const char* root;
    const char* collapse;
    const char* tooltip; // the tree list's column tooltip
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

// The tree window in one language, with a folder of the user's own catalogues.
class InLanguage : public qttree::QtTreeTest {
protected:
    virtual const char* language() const = 0;
    void SetUp() override
    {
        qttree::QtTreeTest::SetUp();
        m_user = (std::filesystem::temp_directory_path() / ("qurvo-treelang-" + std::to_string(::getpid()))).string();
        ASSERT_TRUE(TranslatorClass::ChooseLanguage({ language(), QURVO_TRANSLATIONS, m_user }));
    }
    void TearDown() override
    {
        qttree::QtTreeTest::TearDown();
        TranslatorClass::ChooseLanguage({});
        std::error_code ec;
        std::filesystem::remove_all(m_user, ec);
    }
    std::string m_user;
};

class TreeLanguage : public InLanguage, public ::testing::WithParamInterface<LanguageCase> {
protected:
    const char* language() const override { return GetParam().language; }
};

TEST_P(TreeLanguage, TheSearchFindsPropuestasTypedInTheWindowsOwnText)
{
    const LanguageCase& c = GetParam();
    openTree({});
    EXPECT_EQ(item(1)->text(0), QString::fromUtf8(c.root));
    EXPECT_EQ(qobject_cast<QPushButton*>(widget(C::Button8))->text(), QString::fromUtf8(c.collapse));
    EXPECT_EQ(item(1)->toolTip(0), QString::fromUtf8(c.tooltip));

    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClicks(entry, QString::fromUtf8(c.typed));
    QTest::keyClick(entry, Qt::Key_Return);
    // Row 6, "Propuestas" under "Consultas", is the first that matches.
    ASSERT_TRUE(waitFor([&] { return tree()->currentItem() == item(6); })) << "the first hit";
    EXPECT_EQ(tree()->currentItem()->text(0), QString::fromUtf8(c.row));
    EXPECT_TRUE(waitFor([&] { return entry->text() == QString::fromUtf8(c.row); }))
        << "the hit's text, as the window shows it, is the search text: " << entry->text().toStdString();

    // Enter again: the search text the field shows is the row's own text to
    // the window's code, which finds the next row that has it.
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tree()->currentItem() == item(15); })) << "the second hit, under \"Registro\"";
    EXPECT_EQ(tree()->currentItem()->text(0), QString::fromUtf8(c.row));
}

// In English the search matches the texts the person sees, with the same
// rules as in Spanish (part of a text, or with the box ticked the whole
// text, case aside), and the question at the end of the menu quotes what
// was typed.
class EnglishTree : public InLanguage {
protected:
    const char* language() const override { return "en"; }
};

TEST_F(EnglishTree, TheSearchMatchesTheShownTextsAndTheQuestionQuotesWhatWasTyped)
{
    openTree({});
    QStringList asked;
    QObject::connect(&qttree::qtDisplay(), &qtdisplay::QtDisplay::questionShown, top(), [&asked](QMessageBox* box) {
        asked << box->text();
        QTimer::singleShot(0, box, [box] { QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton); });
    });
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    auto* exact = widget(C::locExact);
    struct Case {
        const char* typed;
        bool exact;
        long from;  // the current row the search starts after
        long found; // 0: not found, the question asked
    };
    const Case cases[] = {
        { "Employ", false, 1, 10 },
        { "Offic", false, 1, 14 },
        { "LIENT", false, 1, 13 },
        { "employees", true, 1, 10 },
        { "Employ", true, 1, 0 },
        { "Emplea", false, 1, 0 }, // the Spanish the person does not see
        { "clients", false, 13, 0 },
    };
    bool ticked = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + (k.exact ? " exact" : " partial"));
        if (k.exact != ticked) {
            QTest::mouseClick(exact, Qt::LeftButton);
            ticked = k.exact;
        }
        if (!item(k.from) || item(k.from)->isHidden() || tree()->visualItemRect(item(k.from)).isEmpty()) {
            QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return visibleRows().size() == 18; }));
        }
        clickRow(k.from);
        ASSERT_TRUE(waitFor([&] { return tree()->currentItem() == item(k.from); }));
        settle();
        asked.clear();
        QTest::mouseClick(entry, Qt::LeftButton);
        entry->selectAll();
        QTest::keyClicks(entry, QString::fromUtf8(k.typed));
        QTest::keyClick(entry, Qt::Key_Return);
        if (k.found != 0) {
            EXPECT_TRUE(waitFor([&] { return tree()->currentItem() == item(k.found); }))
                << "found row " << (tree()->currentItem() ? tree()->currentItem()->text(0).toStdString() : "none");
            settle();
            EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
        } else {
            ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); })) << "no question";
            EXPECT_TRUE(asked.front().startsWith("'" + QString::fromUtf8(k.typed) + "' not found."))
                << asked.front().toStdString();
            settle();
        }
    }
}

// Alt+F11 in an English session: every row of the list reads in English
// (where each text is, and what it is), and Enter in "Translation" saves
// the translation typed, as "Save" does.
TEST_F(EnglishTree, AltF11SpeaksEnglishAndEnterInTheTranslationSavesIt)
{
    openTree({});
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_F11, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return otherWindows().size() == 1; })) << "Alt+F11 opens the translator's tool";
    const uint64_t tool = otherWindows().front();
    QWidget* dialog = qttree::qtDisplay().windowWidget(tool);
    auto* texts = qobject_cast<QTreeWidget*>(qttree::qtDisplay().controlWidget(tool, 2));
    auto* translation = qobject_cast<QLineEdit*>(qttree::qtDisplay().controlWidget(tool, 5));
    ASSERT_TRUE(dialog && texts && translation);
    ASSERT_TRUE(waitFor([&] { return texts->topLevelItemCount() > 10; }));
    QStringList rows;
    for (int i = 0; i < texts->topLevelItemCount(); ++i)
        rows << texts->topLevelItem(i)->text(0);
    for (const char* row : { "Window name: Sistema de Documentación  »  Documentation System",
             "?Sheet1 name: Búsqueda  »  Search", "?List1 row: Propuestas  »  Proposals" })
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row << " in\n" << rows.join('\n').toStdString();
    for (const QString& row : rows) {
        for (const char* spanish : { "Ventana ", " nombre: ", " texto: ", " ayuda: ", " fila: ", "título" })
            EXPECT_FALSE(row.contains(QString::fromUtf8(spanish))) << spanish << " in " << row.toStdString();
    }

    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, rttest::kPatienceMs));
    const int button1 = static_cast<int>(rows.indexOf(QRegularExpression("\\?Button1 text: .*")));
    ASSERT_GE(button1, 0) << rows.join('\n').toStdString();
    QTreeWidgetItem* row = texts->topLevelItem(button1);
    QTest::mouseClick(texts->viewport(), Qt::LeftButton, {}, texts->visualItemRect(row).center());
    ASSERT_TRUE(waitFor([&] { return translation->text() == QStringLiteral("User Defined"); }));
    QTest::mouseClick(translation, Qt::LeftButton);
    translation->selectAll();
    QTest::keyClicks(translation, QStringLiteral("Own procedures"));
    QTest::keyClick(translation, Qt::Key_Return);
    const QString file = QString::fromStdString(m_user + "/en.po");
    EXPECT_TRUE(waitFor([&] {
        QFile po(file);
        return po.open(QIODevice::ReadOnly) && po.readAll().contains("msgstr \"Own procedures\"");
    })) << "Enter saved nothing into "
        << file.toStdString();
    EXPECT_TRUE(waitFor([&] {
        return texts->topLevelItem(button1)->text(0) == "?Button1 text: Definidos por Usuario  »  Own procedures";
    }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return otherWindows().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Table, TreeLanguage,
    ::testing::Values(LanguageCase { "Spanish", "es", "Propuestas", "Propuestas", "Sistema de Documentación",
                          "Contraer Todo", "Nombre del Procedimiento" },
        LanguageCase {
            "English", "en", "Proposals", "Proposals", "Documentation System", "Collapse All", "Procedure Name" },
        LanguageCase { "EnglishLowerCase", "en", "proposals", "Proposals", "Documentation System", "Collapse All",
            "Procedure Name" },
        LanguageCase { "SpanishTypedInTheEnglishWindow", "en", "Propuestas", "Proposals", "Documentation System",
            "Collapse All", "Procedure Name" }),
    [](const auto& info) { return std::string(info.param.name); });

}
