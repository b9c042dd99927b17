#pragma once
// A student's moves through the real window, for the results, bars, clock and layout tests:
// marking answers by their bank answer number, moving on, grading, ticks of the clock, the exit,
// the client area's size.

#include "window_fixture.h"

#include <QApplication>
#include <QFile>

#include <functional>

namespace kvizbor::testing {

class Student_Window : public Window_Test {
protected:
    // Builds the window on the shipped bank as edit leaves it and runs the load step, not yet
    // shown, so the controls stand where the capture saw them; message boxes go to boxes when
    // given. Its seed shuffles four answers to "3241".
    void load_with(const std::function<void(Question_Bank&)>& edit,
                   Message_Service* boxes = nullptr)
    {
        Bank_Error error;
        auto bank = load_bank(compiled_bank_folder, &error);
        ASSERT_TRUE(bank) << error.text.toStdString();
        edit(*bank);
        window = std::make_unique<Test_Nach>(
            std::move(*bank), Services{boxes ? *boxes : messages, popups, end, clock, 7u}, false);
        window->Form_Load();
        ASSERT_FALSE(window->ended());
    }
    // The same, and the window shown.
    void start_with(const std::function<void(Question_Bank&)>& edit,
                    Message_Service* boxes = nullptr)
    {
        load_with(edit, boxes);
        window->show_maximised();
    }

    const Run_State& s() const { return window->state(); }
    const Main_Controls& c() const { return window->controls(); }
    int q() const { return s().counters.Current_Question; }
    const Bar_Geometry& bars() const { return s().geometry; }

    // The bank key of the question on screen, one character per bank answer.
    QString bank_key() const { return window->bank().item(List_Family::Otgowori, 0, q()); }

    // Marks the answer with bank answer number b (1 to Answer_Count) wherever it is shown.
    void mark(int b)
    {
        const int p = static_cast<int>(s().order.Answer_Order.indexOf(QString::number(b))) + 1;
        ASSERT_GE(p, 1) << "bank answer " << b << " is not shown";
        if (s().Single_Choice == 1)
            c().Otgowor_E[p]->click();
        else
            c().Otgowor_M[p]->click();
    }
    void answer_correctly()
    {
        const QString key = bank_key();
        for (int b = 1; b <= s().info.Answer_Count; ++b) {
            if (key[b - 1] == u'1')
                mark(b);
        }
    }
    // Marks the first bank answer that the key does not hold; returns its number.
    int answer_wrongly()
    {
        const int b = static_cast<int>(bank_key().indexOf(u'0')) + 1;
        mark(b);
        return b;
    }

    void next() { c().cmdTest[4]->click(); }
    void grade() { c().cmdTest[1]->click(); }
    void exit_test()
    {
        messages.answers.push_back(Box_Answer::Yes);
        c().mnuKrajtest->trigger();
    }
    // Ticks of Timer1, each only while it runs, as the real timer would deliver them.
    void tick(int count = 1)
    {
        for (int i = 0; i < count && c().Timer1->isActive(); ++i)
            window->Timer1_Timer();
    }

    // The window's client area becomes size, with its Resize, once the maximised size has come.
    void resize_client(QSize size)
    {
        QApplication::processEvents();
        window->resize(window->size() + size - window->client_size());
        QApplication::processEvents();
        ASSERT_EQ(window->client_size(), size);
    }
    // The client area as the capture saw it: a twip of the bars is 1/15 pixel.
    static QSize captured_client() { return {792, 554}; }

    // The window closes as a killed run would; its lock file goes, so that the next run starts.
    QByteArray file_bytes(const QString& name) const
    {
        QFile file(test_path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace kvizbor::testing
