// Qt's own message boxes and file dialogs, in Bulgarian.

#include "editor_prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kvizbor {
namespace {

// Shared by the question and message boxes below; the file dialogs carry a title of their own for
// each choice.
const QString Title = QStringLiteral("Редактор на тестове");

} // namespace

// Blocks until the box is closed, then finds the answer by comparing the clicked button's pointer
// with the buttons added here. The box starts with NoButton, so no standard button appears beside
// them.
Reply Dialog_Prompts::ask(const QString& text, bool cancel)
{
    QMessageBox box(QMessageBox::Question, Title, text, QMessageBox::NoButton, parent_);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Не"), QMessageBox::NoRole);
    QPushButton* cancel_button =
        cancel ? box.addButton(QStringLiteral("Отказ"), QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(yes);
    // Escape and the box's close button count as this button. Without Отказ they mean Не, so a
    // question that offers only two answers is not left with a third one.
    box.setEscapeButton(cancel_button ? cancel_button : no);
    box.exec();
    if (box.clickedButton() == yes)
        return Reply::Yes;
    return box.clickedButton() == no ? Reply::No : Reply::Cancel;
}

void Dialog_Prompts::tell(const QString& text, bool problem)
{
    QMessageBox box(problem ? QMessageBox::Warning : QMessageBox::Information, Title, text,
                    QMessageBox::Ok, parent_);
    // The standard button would otherwise take its text from the platform or the loaded
    // translation.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

QString Dialog_Prompts::choose(Choice choice)
{
    // Qt's own dialog: the same on every desktop, in Bulgarian, and reachable by keyboard.
    const auto options = QFileDialog::DontUseNativeDialog;
    switch (choice) {
    case Choice::Bank_To_Open:
        return QFileDialog::getExistingDirectory(parent_, QStringLiteral("Отвори банка"), {},
                                                 options | QFileDialog::ShowDirsOnly);
    case Choice::Bank_To_Save:
        // A save dialog, since the folder may not exist yet and its name has to be typed.
        // DontConfirmOverwrite drops Qt's own question about a name already there, which stays on
        // for the two other save choices below.
        return QFileDialog::getSaveFileName(parent_, QStringLiteral("Запиши банката в нова папка"),
                                            {}, {}, nullptr,
                                            options | QFileDialog::DontConfirmOverwrite);
    case Choice::Questions_To_Import:
        return QFileDialog::getOpenFileName(
            parent_, QStringLiteral("Внеси въпроси"), {},
            QStringLiteral("Въпроси GIFT или Aiken (*.gift *.txt);;Всички файлове (*)"), nullptr,
            options);
    case Choice::Gift_To_Export:
        return QFileDialog::getSaveFileName(parent_, QStringLiteral("Изнеси въпросите като GIFT"),
                                            {}, QStringLiteral("Въпроси GIFT (*.gift)"), nullptr,
                                            options);
    case Choice::Program_To_Make:
        return QFileDialog::getSaveFileName(parent_, QStringLiteral("Направи програма"), {}, {},
                                            nullptr, options);
    case Choice::Picture:
        return QFileDialog::getOpenFileName(parent_, QStringLiteral("Картина към въпроса"), {},
                                            QStringLiteral("Картини JPEG или PNG (*.jpg *.jpeg "
                                                           "*.png);;Всички файлове (*)"),
                                            nullptr, options);
    }
    // Each listed choice has returned by now. The switch has no default, so a compiler can warn
    // when Choice gains a value without a dialog.
    return {};
}

} // namespace kvizbor
