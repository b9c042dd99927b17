// Faults of the bank a test makes, traced back to the test's fields.

#include "editor/fault_marks.h"

#include <algorithm>

namespace kvizbor {

// Checks the written bank, not the test itself. place_of goes through the same check.written the
// fault was found in, so written must be kept together with its marks.
Test_Check check_test(const Authored_Test& test, const QByteArray& effects, const QString& root)
{
    Test_Check check{written_bank(test, effects, root), {}};
    for (const Bank_Error& fault : check_bank(check.written.files))
        check.marks.push_back(Fault_Mark{place_of(check.written, fault), fault.text});
    return check;
}

QString marks_at(const std::vector<Fault_Mark>& marks, const Authored_Place& place)
{
    QStringList texts;
    // A text already listed for this place is skipped, so two equal faults there show as one line.
    for (const Fault_Mark& mark : marks)
        if (mark.place == place && !texts.contains(mark.text))
            texts.append(mark.text);
    return texts.join(u'\n');
}

bool question_marked(const std::vector<Fault_Mark>& marks, int question)
{
    return std::any_of(marks.begin(), marks.end(),
                       [&](const Fault_Mark& mark) { return mark.place.question == question; });
}

} // namespace kvizbor
