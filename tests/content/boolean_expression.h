#pragma once
// A small evaluator for the notation of the shipped test: v (disjunction), ^ (conjunction),
// ! (negation), parentheses, 0, 1 and capital Latin letters as variables. ! binds tightest,
// then ^, then v. Used only to check the bank's answers against truth tables.

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <vector>

namespace kvizbor::testing {

using Assignment = std::map<QChar, bool>;

class Boolean_Expression {
public:
    // Nothing when the text is not a well-formed expression.
    static std::optional<Boolean_Expression> parse(QStringView text);

    bool value(const Assignment& values) const;
    QString variables() const; // in alphabetical order

private:
    std::vector<QChar> program_; // postfix: variables, '0', '1', '!', '^', 'v'
};

// Every assignment of the variables, in truth-table order (the first variable is the highest
// digit: for "AB" the order is 00, 01, 10, 11).
std::vector<Assignment> all_assignments(const QString& variables);

// The values of the expression over all_assignments(variables).
std::vector<bool> truth_table(const Boolean_Expression& expression, const QString& variables);

} // namespace kvizbor::testing
