#pragma once
// The real editor window on the offscreen platform, with scripted prompts, its recovery and
// preview folders in a work folder of its own under the build folder (a fixed disk).

#include "editor_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace kvizbor {

class Scripted_Prompts final : public Editor_Prompts {
public:
    Reply ask(const QString& text, bool) override
    {
        asked.append(text);
        if (replies.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Reply::Cancel;
        }
        const Reply reply = replies.front();
        replies.pop_front();
        return reply;
    }
    void tell(const QString& text, bool) override { told.append(text); }
    QString choose(Choice) override
    {
        if (choices.empty())
            return {};
        const QString path = choices.front();
        choices.pop_front();
        return path;
    }

    std::deque<Reply> replies;
    std::deque<QString> choices;
    QStringList asked, told;
};

class Editor_Fixture : public testing::Test {
public:
    Editor_Fixture();
    ~Editor_Fixture() override;

    // A fresh window over the same recovery folder, as the next start of the editor.
    void restart();

    template <typename T> T* get(const QString& name) const
    {
        T* widget = window->findChild<T*>(name);
        if (widget == nullptr)
            ADD_FAILURE() << "no control " << name.toStdString();
        return widget;
    }
    QAction* action(const QString& name) const { return get<QAction>(name); }
    // Types text over the whole text of a field, key by key.
    void type(const QString& name, const QString& text);
    // The mark beside a field of the chosen question, or of the test (of_test).
    QString mark(Authored_Field field, int index = 0, bool of_test = false) const;

    QString path(const QString& name) const { return work->filePath(name); }

    std::unique_ptr<QTemporaryDir> work;
    Scripted_Prompts prompts;
    Editor_Places places;
    std::unique_ptr<Editor_Window> window;
};

} // namespace kvizbor
