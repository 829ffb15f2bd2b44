// The program's file dialogs list a folder, and take a typed path, without reading any file's
// content: a file whose read blocks (as /proc/kmsg does) must not stop the window.
#include "dialogs/DialogPrompt.h"
#include "mainwindow/frame/MainFrm.h"

#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A file whose opening blocks: a child process holds a write lease on it, so that any other open
// waits until the kernel breaks the lease (its lease-break-time, 45 s by default) or the child ends.
class TBlockingFile {
public:
    explicit TBlockingFile(const std::string &path) {
        std::ofstream(path) << "%PDF-1.4\n";
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            // The lease's break notice must not end the holder.
            ::signal(SIGIO, SIG_IGN);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        child_ = child;
        char ok = '0';
        if (child > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1')
            held_ = true;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~TBlockingFile() { Release(); }
    bool Held() const { return held_; }
    // Lets a blocked open go on.
    void Release() {
        const pid_t child = child_.exchange(-1);
        if (child <= 0)
            return;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // Half the kernel's time before it breaks a lease itself: a stall longer than this is the file's.
    static std::chrono::milliseconds StallBound() {
        int seconds = 0;
        std::ifstream("/proc/sys/fs/lease-break-time") >> seconds;
        return std::chrono::milliseconds(seconds * 500);
    }

private:
    std::atomic<pid_t> child_{-1};
    bool held_ = false;
};

// Watches from another thread that the main thread's event loop answers; on a stall longer than
// the bound it releases the blocking file, so that the test ends and reports it.
class TAnswerWatch {
public:
    TAnswerWatch(std::chrono::milliseconds bound, TBlockingFile &file)
        : answered_(Clock::now().time_since_epoch().count()), thread_([this, bound, &file] {
              while (!done_) {
                  QMetaObject::invokeMethod(
                      qApp, [this] { answered_ = Clock::now().time_since_epoch().count(); },
                      Qt::QueuedConnection);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  if (Clock::now() - Clock::time_point(Clock::duration(answered_.load())) > bound) {
                      stalled_ = true;
                      file.Release();
                  }
              }
          }) {}
    ~TAnswerWatch() {
        done_ = true;
        thread_.join();
    }
    bool Stalled() const { return stalled_; }

private:
    std::atomic<Clock::rep> answered_;
    std::atomic<bool> done_{false}, stalled_{false};
    std::thread thread_;
};

struct TDialogCase {
    const char *name;
    // Opens the dialog on the folder and returns once it has closed.
    std::function<void(const std::string &folder)> open;
};

TEST(FileDialogListingTest, ABlockingFileTypedOrListedLeavesTheWindowAnswering) {
    const std::chrono::milliseconds bound = TBlockingFile::StallBound();
    if (bound < std::chrono::seconds(5))
        GTEST_SKIP() << "the kernel breaks leases too soon to tell a stall";
    const TDialogCase cases[] = {
        {"the Run page's Open",
         [](const std::string &folder) {
             TMainFrm::MakeRunFileOpenDialog(nullptr, QString::fromStdString(folder))->exec();
         }},
        {"an open file of a dialog",
         [](const std::string &folder) {
             TQtPrompt prompt(nullptr);
             std::string path = folder;
             prompt.OpenFile("Open", "Rtl file (*.rtl)", path);
         }},
        {"a save file of a dialog (the cut statistics' Export)",
         [](const std::string &folder) {
             TQtPrompt prompt(nullptr);
             std::string path = folder;
             prompt.SaveFile("Export", "Text Files (*.txt)", "txt", path);
         }},
    };
    for (const TDialogCase &c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string dir = folder.Path() + "proc";
        std::filesystem::create_directories(dir);
        const std::string kmsg = dir + "/kmsg";
        TBlockingFile file(kmsg);
        ASSERT_TRUE(file.Held());
        bool listed = false, shown = false;
        {
            TAnswerWatch watch(bound, file);
            QTimer script;
            script.setInterval(5);
            QObject::connect(&script, &QTimer::timeout, &script, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                script.stop();
                shown = true;
                // Typed as the operator types it: the folder, then the file's name.
                auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
                ASSERT_NE(edit, nullptr);
                QTest::keyClicks(edit, QString::fromStdString(dir + "/"));
                QTest::keyClicks(edit, "kmsg");
                // Listed with a type, as the detail view shows it.
                auto *model = dialog->findChild<QFileSystemModel *>();
                ASSERT_NE(model, nullptr);
                listed = QTest::qWaitFor(
                    [&] {
                        const QModelIndex index = model->index(QString::fromStdString(kmsg));
                        return index.isValid() && !model->type(index).isEmpty();
                    },
                    int(WaitBoundMs));
                dialog->reject();
            });
            script.start();
            c.open(folder.Path());
            EXPECT_FALSE(watch.Stalled());
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(listed);
    }
}

} // namespace
