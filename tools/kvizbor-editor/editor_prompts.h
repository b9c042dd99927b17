#pragma once
// What the editor asks the teacher outside its own window: questions, messages and file
// choices. The real prompts are Qt's message boxes and file dialogs; tests put their own in.

#include <QString>

class QWidget;

namespace kvizbor {

enum class Choice {
    Bank_To_Open,
    Bank_To_Save,
    Questions_To_Import,
    Gift_To_Export,
    Program_To_Make,
    Picture,
};

enum class Reply { Yes, No, Cancel };

class Editor_Prompts {
public:
    virtual ~Editor_Prompts() = default;
    // Да and Не, with Отказ when cancel is true.
    virtual Reply ask(const QString& text, bool cancel) = 0;
    virtual void tell(const QString& text, bool problem) = 0;
    // A path, or empty when the teacher gave none.
    virtual QString choose(Choice choice) = 0;
};

class Dialog_Prompts final : public Editor_Prompts {
public:
    explicit Dialog_Prompts(QWidget* parent) : parent_(parent) {}
    Reply ask(const QString& text, bool cancel) override;
    void tell(const QString& text, bool problem) override;
    QString choose(Choice choice) override;

private:
    QWidget* parent_;
};

} // namespace kvizbor
