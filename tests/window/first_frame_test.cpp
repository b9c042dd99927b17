// What start-up leaves until the window's first frame is on the screen, and that it is done
// then all the same: the sync that makes the lock file's name durable.

#include "window_fixture.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTest>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

class window_first_frame : public Window_Test {};

// Whether the window has had its first paint.
struct Paint_Seen final : QObject {
    explicit Paint_Seen(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        seen = seen || event->type() == QEvent::Paint;
        return false;
    }
    bool seen = false;
};

} // namespace

TEST_F(window_first_frame, the_lock_file_reaches_the_disk_once_the_first_frame_is_painted)
{
    write_config({});
    Test_Nach& w = start(); // the load step and the window shown; no event handled yet
    ASSERT_TRUE(QFileInfo::exists(test_path(QStringLiteral("ZX_TEMA5.0AS"))));
    EXPECT_FALSE(w.lock_folder_synced()) << "the sync waited for the disk before the first frame";
    Paint_Seen painted(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.seen; }, 30000));
    QApplication::processEvents(); // the sync that the first paint queued, not the latest one
    EXPECT_TRUE(w.lock_folder_synced());
    EXPECT_FALSE(w.ended());
}

TEST_F(window_first_frame, a_window_that_is_never_painted_syncs_the_lock_file_all_the_same)
{
    write_config({});
    Test_Nach& w = start();
    w.hide(); // as a session may keep it from the screen
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.lock_folder_synced(); }, 30000));
}

TEST_F(window_first_frame, a_run_that_ends_before_its_first_frame_still_syncs_the_lock_file)
{
    write_config({});
    Test_Nach& w = start();
    w.Finish_Program();
    EXPECT_TRUE(w.lock_folder_synced());
    EXPECT_EQ(end.status, 0);
}
