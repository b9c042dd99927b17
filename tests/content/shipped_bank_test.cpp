// The shipped test ZX_TEMA5: the list shapes the program relies on, the compiled-in copy, and
// the Boolean facts behind its keys, checked by truth table on the bank's own texts.

#include "boolean_expression.h"

#include "support/qstring_printer.h"

#include "common/catalogue.h"
#include "content/question_bank.h"
#include "content/shipped_bank.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

// Loads the shipped bank once and judges it from its own texts. Small readers fetch a question, an
// option or a key by number, and for each question about a Boolean fact a function takes the
// expressions out of the question's wording and decides whether a given option is right. The test
// of the keys runs these functions over all four options and compares the verdicts with the key.
// Since the wording is matched by patterns, rewording a question in the bank can fail a test here
// even when its answer stays right.
constexpr int Questions = 21;

// Loaded on the first call and shared by the tests after it. A bank that cannot be loaded is
// reported there and replaced by an empty one, so the tests that follow fail on its contents
// instead of reading a missing value.
const Question_Bank& shipped()
{
    static const Question_Bank bank = [] {
        Bank_Error error;
        const std::optional<Question_Bank> loaded = load_bank(KVIZBOR_SHIPPED_BANK, &error);
        if (!loaded)
            ADD_FAILURE() << error_text(error).toStdString();
        return loaded.value_or(Question_Bank());
    }();
    return bank;
}

// Item 0 of a question's list is not its text, so the text is read from item 1. The options
// likewise stand at items 1 to 4.
QString question_text(int q)
{
    return shipped().item(List_Family::Text_wyp, q, 1);
}
QString option(int q, int k)
{
    return shipped().item(List_Family::Distrak, q, k);
}
// All keys are in one list, entry 0, with question q at item q.
QString key(int q)
{
    return shipped().item(List_Family::Otgowori, 0, q);
}

// A text that does not parse fails the test and then counts as the constant 0, so that the caller
// still has something to evaluate.
Boolean_Expression expression(const QString& text)
{
    const std::optional<Boolean_Expression> parsed = Boolean_Expression::parse(text);
    if (!parsed)
        ADD_FAILURE() << "not an expression: " << text.toStdString();
    return parsed.value_or(*Boolean_Expression::parse(u"0"));
}

// Without a match the result is empty and the failure shows both the pattern and the text, which
// tells a reworded question from a wrong key.
QString captured(const QString& text, const char* pattern, int group = 1)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QString::fromUtf8(pattern)).match(text);
    if (!match.hasMatch())
        ADD_FAILURE() << "no \"" << pattern << "\" in: " << text.toStdString();
    return match.captured(group);
}

QString union_of(const QString& a, const QString& b)
{
    QString names = a;
    for (const QChar name : b)
        if (!names.contains(name))
            names.append(name);
    // Both tables are built over the same letters in the same order, or their rows would not
    // correspond: "AC" and "B" give "ABC".
    std::sort(names.begin(), names.end());
    return names;
}

bool equivalent(const QString& a, const QString& b)
{
    const Boolean_Expression left = expression(a);
    const Boolean_Expression right = expression(b);
    // Each side is tabulated over the variables of both. "A v !A" has two rows over A and "1"
    // alone has one, but over A both give 1, 1 and count as equal.
    const QString names = union_of(left.variables(), right.variables());
    return truth_table(left, names) == truth_table(right, names);
}

// How A relates to B over all assignments: the set of outcomes "<", "=", ">".
std::set<QChar> outcomes(const QString& a, const QString& b)
{
    const Boolean_Expression left = expression(a);
    const Boolean_Expression right = expression(b);
    std::set<QChar> result;
    // A row with both values equal adds "=", so "A ^ B" against "A v B" gives "<" and "=": less
    // where just one variable is 1, equal in the other two rows.
    for (const Assignment& row : all_assignments(union_of(left.variables(), right.variables()))) {
        const int l = left.value(row), r = right.value(row);
        result.insert(l < r ? u'<' : l == r ? u'=' : u'>');
    }
    return result;
}

// "L op R" with op one of < = > holds for every assignment; "Зависи ..." holds when it varies.
bool comparison_holds(int q, const QString& text)
{
    const QString left =
        captured(question_text(q), "изразите (.+?) и (.+?)(?: при наредбата|\\. )", 1);
    const QString right =
        captured(question_text(q), "изразите (.+?) и (.+?)(?: при наредбата|\\. )", 2);
    if (text.startsWith(u"Зависи"))
        return outcomes(left, right).size() > 1;
    const QRegularExpressionMatch relation =
        QRegularExpression(QStringLiteral("^(.+) ([<=>]) (.+)$")).match(text);
    EXPECT_TRUE(relation.hasMatch()) << text.toStdString();
    // The option has to be about the question's own two expressions, in the same order, though
    // each side may be written in another form.
    EXPECT_TRUE(equivalent(relation.captured(1), left) && equivalent(relation.captured(3), right))
        << "the option compares other expressions: " << text.toStdString();
    // A single outcome is required. Where some rows give "<" and others "=", no option with a sign
    // holds and the one that starts with "Зависи" does.
    return outcomes(relation.captured(1), relation.captured(3)) ==
           std::set<QChar>{relation.captured(2)[0]};
}

// Only the values count, not the length, so the wrong options of such a question have to differ
// from the expression in some row of the table.
bool minimises(int q, const QString& text)
{
    return equivalent(captured(question_text(q), "^Минимизирайте израза (.+)\\.$"), text);
}

// Here the right option is the equation that fails for some assignment, since the question asks
// for the one that is not a law. The question's number is not needed but belongs to the signature
// that the table of facts calls.
bool not_a_law(int, const QString& text)
{
    const QStringList sides = text.split(QStringLiteral(" = "));
    EXPECT_EQ(sides.size(), 2) << text.toStdString();
    return !equivalent(sides.value(0), sides.value(1));
}

// The first term of the perfect DNF is the minterm of the first argument set where f is 1.
bool starts_dnf(int q, const QString& text)
{
    EXPECT_TRUE(question_text(q).contains(u"Първите пет стойности на f са 0"));
    const QString first_one = captured(question_text(q), "\\(за набора ([01]{4})\\) е 1");
    const Boolean_Expression term = expression(captured(text, "^\\((.+)\\) v \\.\\.\\.$"));
    std::vector<bool> expected(16, false);
    // Rows are numbered by the argument set read in binary, A being the highest bit: 0101 is row
    // 5. That agrees with the first five values, rows 0 to 4, being 0. The term has to be 1 in
    // that row alone, as !A ^ B ^ !C ^ D is.
    expected[first_one.toInt(nullptr, 2)] = true;
    return first_one.toInt(nullptr, 2) == 5 &&
           truth_table(term, QStringLiteral("ABCD")) == expected;
}

bool describes_expression(int q, const QString& text)
{
    const QString subject = captured(question_text(q), "за израза (.+)\\?$");
    const QRegularExpressionMatch constant =
        QRegularExpression(QStringLiteral("^Изразът е тъждествено равен на ([01])$")).match(text);
    // An option comes in two wordings: identically equal to a constant, or equal to another
    // expression. Both come down to the same comparison of tables.
    if (constant.hasMatch())
        return equivalent(subject, constant.captured(1));
    return equivalent(subject, captured(text, "^Изразът е равен на (.+)$"));
}

bool lists_ones(int q, const QString& text)
{
    const Boolean_Expression x = expression(captured(question_text(q), "X = (.+), където"));
    std::set<QString> ones;
    // Always over A, B and C, so each set has three values even if X does not depend on one of
    // them.
    for (const Assignment& row : all_assignments(QStringLiteral("ABC")))
        if (x.value(row))
            ones.insert(QStringLiteral("(%1,%2,%3)")
                            .arg(int(row.at(u'A')))
                            .arg(int(row.at(u'B')))
                            .arg(int(row.at(u'C'))));
    // Splitting at ", (" takes the opening bracket from every triple but the first: "(0,0,1),
    // (0,1,1)" gives "(0,0,1)" and "0,1,1)". The loop below puts it back. Sets are compared, so
    // the order in the option does not matter.
    const QStringList listed = text.split(QStringLiteral(", ("));
    std::set<QString> given;
    for (const QString& triple : listed)
        given.insert(triple.startsWith(u'(') ? triple : u'(' + triple);
    return given == ones;
}

bool always_true(int, const QString& text)
{
    return equivalent(text, QStringLiteral("1"));
}

bool has_values(int q, const QString& text)
{
    const QString values = captured(
        question_text(q),
        "стойностите ([01], [01], [01], [01]) съответно при \\(A, B\\) = \\(0, 0\\), \\(0, 1\\), "
        "\\(1, 0\\), \\(1, 1\\)\\.");
    // The question lists its values for (0, 0), (0, 1), (1, 0), (1, 1), which is the row order of
    // a truth table over AB, so they compare directly. An option with only one of the variables is
    // still tabulated over both.
    std::vector<bool> expected;
    for (const QString& value : values.split(QStringLiteral(", ")))
        expected.push_back(value == u"1");
    return truth_table(expression(text), QStringLiteral("AB")) == expected;
}

bool zero_at_origin(int q, const QString& text)
{
    EXPECT_TRUE(question_text(q).contains(u"f(0, 0) = 0")) << question_text(q).toStdString();
    const Boolean_Expression f = expression(captured(text, "^f\\(A, B\\) = (.+)$"));
    // Only the row where A and B are both 0 matters, and the option is right when its function is
    // 0 there.
    return !f.value({{u'A', false}, {u'B', false}});
}

struct Fact_Question {
    int q;
    std::function<bool(int, const QString&)> holds; // is this option a right answer?
};

} // namespace

TEST(content_shipped, metadata_and_whole_test_lists)
{
    const Question_Bank& bank = shipped();
    const Test_Info info = make_test_info(bank);
    EXPECT_EQ(info.Test_Id, u"ZX_TEMA5");
    EXPECT_EQ(info.Question_Count, Questions);
    EXPECT_EQ(info.Answer_Count, 4);
    EXPECT_EQ(bank.item(List_Family::List_awtori, 0, 4), u"21");
    EXPECT_EQ(bank.item(List_Family::List_awtori, 0, 5), u"4");
    EXPECT_TRUE(info.subject.endsWith(u' ')) << "the caption adds \"Версия \" right after it";
    EXPECT_TRUE(info.topic.contains(u"на тема") && info.topic.contains(u"Булеви функции"));
    EXPECT_TRUE(info.author.startsWith(u"Автор на теста: "));
    EXPECT_GE(bank.item_count(List_Family::List_awtori, 1), 5);
    EXPECT_EQ(bank.item(List_Family::Distrak, 0, 0), u"Използвана литература");
    for (const List_Family family :
         {List_Family::Text_wyp, List_Family::Distrak, List_Family::Text_Opis})
        EXPECT_GE(bank.item_count(family, 0), 3);
    EXPECT_EQ(bank.item(List_Family::Rev_Graf, 0, 0), u"30");
    EXPECT_EQ(bank.item(List_Family::Rev_Graf, 0, 1),
              u"Не се използва Описание на графични ефекти");
    EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraW, 0), 0);
    EXPECT_TRUE(bank.picture(Picture_Set::Test_GraW, 0).startsWith("\xFF\xD8\xFF")) << "a JPEG";
}

TEST(content_shipped, question_lists_have_the_shapes_the_program_expects)
{
    const Question_Bank& bank = shipped();
    // Indexed by the question's number, so place 0 is unused. Each key has seven places, of which
    // the first four belong to the options.
    constexpr std::array<const char*, Questions + 1> keys = {
        "",        "0100000", "0100000", "1000000", "0010000", "0010000", "1000000", "0100000",
        "0010000", "0100000", "1000000", "1000000", "0010000", "0100000", "1000000", "0100000",
        "0001000", "0100000", "1000000", "0010000", "1000000", "1000000"};
    // One more than the questions, because item 0 comes before the key of question 1.
    EXPECT_EQ(bank.item_count(List_Family::Otgowori, 0), Questions + 1);
    for (int q = 1; q <= Questions; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(bank.item_count(List_Family::Text_wyp, q), 2);
        EXPECT_EQ(bank.item(List_Family::Text_wyp, q, 0), u"");
        EXPECT_FALSE(bank.item(List_Family::Text_wyp, q, 1).isEmpty());
        EXPECT_EQ(bank.item(List_Family::Distrak, q, 0), u"");
        for (int k = 1; k <= 4; ++k)
            EXPECT_FALSE(bank.item(List_Family::Distrak, q, k).isEmpty());
        // The list of question 21 stops after its four options, so item 7 lies past its end and
        // reads as empty. The other lists run on to item 7 with "5", "6" and "?" in the places
        // after the options.
        if (q == 21) {
            EXPECT_EQ(bank.item_count(List_Family::Distrak, q), 5);
            EXPECT_EQ(bank.item(List_Family::Distrak, q, 7), u"");
        } else {
            EXPECT_EQ(bank.item_count(List_Family::Distrak, q), 8);
            EXPECT_EQ(bank.item(List_Family::Distrak, q, 5), u"5");
            EXPECT_EQ(bank.item(List_Family::Distrak, q, 6), u"6");
            EXPECT_EQ(bank.item(List_Family::Distrak, q, 7), u"?");
        }
        EXPECT_EQ(bank.item(List_Family::Text_Opis, q, 0), q == 7 ? u" " : u"");
        EXPECT_GE(bank.item_count(List_Family::Text_Opis, q), 4) << "a worked solution";
        // Question 5 asks for the equation that is not a law, so its explanation opens with
        // НЕверен.
        EXPECT_TRUE(bank.item(List_Family::Text_Opis, q, 1)
                        .startsWith(q == 5 ? u"НЕверен отговор:" : u"Верен отговор:"));
        EXPECT_EQ(key(q), QString::fromLatin1(keys[q]));
        EXPECT_EQ(bank.item(List_Family::Otgowori, 1, q), u"1");
        EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraW, q), 0);
        EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraO, q), 0);
    }
}

TEST(content_shipped, explanation_restates_the_keyed_answer)
{
    for (int q = 1; q <= Questions; ++q) {
        // The place of the 1 counts from 0 and the options from 1: key 0010000 has it at 2, which
        // is option 3.
        const int right = int(key(q).indexOf(u'1')) + 1;
        EXPECT_TRUE(shipped().item(List_Family::Text_Opis, q, 1).endsWith(option(q, right)))
            << "question " << q;
    }
}

TEST(content_shipped, compiled_in_bank_equals_its_folder)
{
    kvizbor_init_shipped_bank();
    Bank_Error error;
    const std::optional<Question_Bank> compiled = load_bank(compiled_bank_folder, &error);
    // The comparison is with KVIZBOR_COMPILED_BANK, not with the KVIZBOR_SHIPPED_BANK that the
    // other tests read.
    const std::optional<Question_Bank> folder = load_bank(KVIZBOR_COMPILED_BANK, &error);
    ASSERT_TRUE(compiled && folder) << error_text(error).toStdString();
    for (const List_Family family :
         {List_Family::List_awtori, List_Family::Text_wyp, List_Family::Distrak,
          List_Family::Text_Opis, List_Family::Otgowori, List_Family::Rev_Graf})
        for (int entry = 0; entry <= 70; ++entry) {
            // Equal counts are needed before the items are compared, since the loop runs by the
            // folder's count alone. Entries go to 70, past the 21 questions in use, so a list
            // present in only one of the banks is found too.
            ASSERT_EQ(compiled->item_count(family, entry), folder->item_count(family, entry));
            for (int i = 0; i < folder->item_count(family, entry); ++i)
                EXPECT_EQ(compiled->item(family, entry, i), folder->item(family, entry, i));
        }
    for (const Picture_Set set : {Picture_Set::Test_GraW, Picture_Set::Test_GraO})
        for (int entry = 0; entry <= 70; ++entry) {
            EXPECT_EQ(compiled->picture_kind(set, entry), folder->picture_kind(set, entry));
            EXPECT_EQ(compiled->picture(set, entry), folder->picture(set, entry));
        }
}

// Every question whose answer is a Boolean fact: exactly the keyed options hold.
TEST(content_shipped, keys_agree_with_truth_tables)
{
    const std::vector<Fact_Question> facts = {
        {1, comparison_holds},
        {2, minimises},
        {3, minimises},
        {4, minimises},
        {5, not_a_law},
        {11, starts_dnf},
        {12, describes_expression},
        {13, comparison_holds},
        {14, lists_ones},
        {15, always_true},
        {16, has_values},
        {17, has_values},
        {18, has_values},
        {19, has_values},
        {20, has_values},
        {21, zero_at_origin},
    };
    for (const Fact_Question& fact : facts) {
        // One character for each option, compared with the first four of the key: for key 0100000
        // the verdicts must be 0100. A second option that holds fails the question just as a keyed
        // one that does not.
        QString judged;
        for (int k = 1; k <= 4; ++k)
            judged += fact.holds(fact.q, option(fact.q, k)) ? u'1' : u'0';
        EXPECT_EQ(judged, key(fact.q).left(4)) << "question " << fact.q;
    }
}

TEST(content_shipped, expression_evaluator_reads_the_notation)
{
    struct Row {
        const char16_t* text;
        const char16_t* variables;
        std::vector<bool> values;
    };
    // The first variable is the highest bit of the row number. For "A v B ^ C" the ones are row 3,
    // where B and C are 1, and rows 4 to 7, where A is. Reading v first would give 0 in row 4.
    const std::array<Row, 5> rows = {{
        {u"A v B ^ C", u"ABC", {0, 0, 0, 1, 1, 1, 1, 1}}, // ^ before v
        {u"!A ^ B", u"AB", {0, 1, 0, 0}},                 // ! before ^
        {u"!(A ^ B)", u"AB", {1, 1, 1, 0}},
        {u"(A v B) ^ !(A ^ B)", u"AB", {0, 1, 1, 0}},
        {u"1 ^ !0", u"", {1}},
    }};
    for (const Row& row : rows)
        EXPECT_EQ(truth_table(expression(QString::fromUtf16(row.text)),
                              QString::fromUtf16(row.variables)),
                  row.values)
            << QString::fromUtf16(row.text).toStdString();
    // In turn: an operand missing, a bracket left open, two variables with no sign between them,
    // small letters as variables, and nothing at all.
    for (const char16_t* broken : {u"A v", u"(A ^ B", u"A B", u"a ^ b", u""})
        EXPECT_FALSE(Boolean_Expression::parse(broken)) << QString::fromUtf16(broken).toStdString();
}

// What a listener tells apart: the speech at its usual punctuation level says brackets,
// relations and "+", but drops "!", ",", ".", "?", "…" and the apostrophe, and does not tell
// capitals from small letters.
QString heard(const QString& spoken)
{
    static const QRegularExpression dropped(QStringLiteral("[!,.?…']"));
    // The marks go first and the blanks are then collapsed, so a mark that stood alone between two
    // blanks leaves no double one. "!A v !B" is heard as "a v b".
    return QString(spoken).remove(dropped).simplified().toLower();
}

TEST(content_shipped, no_two_options_of_a_question_are_heard_alike)
{
    // The shown texts themselves would be heard alike: question 3's "A v B v C" and
    // "!A v !B v !C", for one.
    EXPECT_EQ(heard(option(3, 1)), heard(option(3, 3)));
    for (int q = 1; q <= Questions; ++q) {
        std::set<QString> names;
        for (int k = 1; k <= 4; ++k) {
            // The first argument is the same for all four options, so a difference between the
            // names has to come from the options themselves.
            const QString name = heard(answer_name(1, option(q, k)));
            EXPECT_TRUE(names.insert(name).second)
                << "question " << q << " option " << k
                << " is heard as another: " << name.toStdString();
        }
    }
}
