/*
 * Turns a formula's text into a postfix program, then runs that program on a small stack to get
 * its value for one assignment. The parser appends each operator after its operands, so evaluation
 * needs neither precedence nor parentheses. Truth tables run the same program once for each row of
 * all_assignments. Only an expression from a successful parse may be evaluated: a default-made one
 * has an empty program, and value() would read the top of an empty stack.
 */
#include "boolean_expression.h"

#include <algorithm>

namespace kvizbor::testing {
namespace {

// Recursive descent over the text, writing the postfix program.
class Parser {
public:
    explicit Parser(QStringView text) : text_(text) {}

    bool parse(std::vector<QChar>& program)
    {
        program_ = &program;
        // Trailing blanks are skipped first, so "A " parses, while leftovers such as the bracket
        // in "A)" fail the end check.
        return disjunction() && (skip_blanks(), at_ == text_.size());
    }

private:
    void skip_blanks()
    {
        while (at_ < text_.size() && text_[at_].isSpace())
            ++at_;
    }
    bool take(QChar symbol)
    {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == symbol) {
            ++at_;
            return true;
        }
        return false;
    }
    bool disjunction()
    {
        if (!conjunction())
            return false;
        while (take(u'v')) {
            if (!conjunction())
                return false;
            // Pushed after the right operand: "AvB^C" becomes A B C ^ v, and "AvBvC" becomes A B v
            // C v.
            program_->push_back(u'v');
        }
        return true;
    }
    bool conjunction()
    {
        if (!negation())
            return false;
        while (take(u'^')) {
            if (!negation())
                return false;
            program_->push_back(u'^');
        }
        return true;
    }
    bool negation()
    {
        if (take(u'!')) {
            if (!negation())
                return false;
            program_->push_back(u'!');
            return true;
        }
        // Brackets leave nothing in the program; they only change the order in which symbols are
        // pushed.
        if (take(u'('))
            return disjunction() && take(u')');
        skip_blanks();
        if (at_ == text_.size())
            return false;
        const QChar symbol = text_[at_];
        if (symbol != u'0' && symbol != u'1' && !(symbol >= u'A' && symbol <= u'Z'))
            return false;
        ++at_;
        program_->push_back(symbol);
        return true;
    }

    QStringView text_;
    qsizetype at_ = 0;
    std::vector<QChar>* program_ = nullptr;
};

} // namespace

std::optional<Boolean_Expression> Boolean_Expression::parse(QStringView text)
{
    Boolean_Expression expression;
    if (!Parser(text).parse(expression.program_))
        return std::nullopt;
    return expression;
}

bool Boolean_Expression::value(const Assignment& values) const
{
    std::vector<bool> stack;
    for (const QChar symbol : program_) {
        if (symbol == u'!') {
            stack.back() = !stack.back();
        } else if (symbol == u'^' || symbol == u'v') {
            // The right operand was pushed last, so it is on top; the result then overwrites the
            // left one.
            const bool right = stack.back();
            stack.pop_back();
            stack.back() = symbol == u'^' ? (stack.back() && right) : (stack.back() || right);
        } else if (symbol == u'0' || symbol == u'1') {
            stack.push_back(symbol == u'1');
        } else {
            // at() throws std::out_of_range when the assignment lacks the variable.
            stack.push_back(values.at(symbol));
        }
    }
    return stack.back();
}

QString Boolean_Expression::variables() const
{
    QString names;
    for (const QChar symbol : program_)
        if (symbol >= u'A' && symbol <= u'Z' && !names.contains(symbol))
            names.append(symbol);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Assignment> all_assignments(const QString& variables)
{
    std::vector<Assignment> result;
    const int count = int(variables.size());
    // No variables still gives one row, an empty assignment, so a constant has a one-value table.
    // The shift needs count below 31.
    for (int row = 0; row < (1 << count); ++row) {
        Assignment values;
        // For "AB", row 1 gives A = (1 >> 1) & 1 = 0 and B = (1 >> 0) & 1 = 1.
        for (int i = 0; i < count; ++i)
            values[variables[i]] = (row >> (count - 1 - i)) & 1;
        result.push_back(values);
    }
    return result;
}

std::vector<bool> truth_table(const Boolean_Expression& expression, const QString& variables)
{
    std::vector<bool> values;
    // The variables must cover those in the expression, but may include more.
    for (const Assignment& row : all_assignments(variables))
        values.push_back(expression.value(row));
    return values;
}

} // namespace kvizbor::testing
