// kvizbor-bank: the teacher's and the build's check of a question bank folder.
// "kvizbor-bank check DIR" prints every fault as FILE:LINE: message and exits 1 when there is
// one, 0 for a sound bank, 2 for a wrong command line. It never changes the folder.

#include "content/question_bank.h"

#include <QString>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs((text + u'\n').toUtf8().constData(), stream);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || QString::fromLocal8Bit(argv[1]) != u"check") {
        print(stderr,
              QStringLiteral("Употреба: kvizbor-bank check ПАПКА\n"
                             "Проверява банката с въпроси в ПАПКА (вижте banks/README.md)."));
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const std::vector<kvizbor::Bank_Error> faults = kvizbor::check_bank(folder);
    for (const kvizbor::Bank_Error& fault : faults)
        print(stderr, kvizbor::error_text(fault));
    if (!faults.empty()) {
        print(stderr, QStringLiteral("%1: грешки в банката: %2").arg(folder).arg(faults.size()));
        return 1;
    }
    const std::optional<kvizbor::Question_Bank> bank = kvizbor::load_bank(folder, nullptr);
    const kvizbor::Test_Info info = kvizbor::make_test_info(*bank);
    print(stdout, QStringLiteral("%1: банката е наред: тест %2, %3 въпроса с по %4 отговора")
                      .arg(folder, info.Test_Id)
                      .arg(info.Question_Count)
                      .arg(info.Answer_Count));
    return 0;
}
