// A blocking call given a time limit (how the transmit wait is bounded): a
// call that never returns by itself is given up on after the limit, one that
// finishes or fails says so, and the timer and its signal are left as they
// were.
#include "platform/posix/fd_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/time.h>
#include <unistd.h>

namespace {

int readOneByte(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? 0 : -1;
}

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class BoundedCall : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(pipe_), 0); }  // blocking ends
    void TearDown() override {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    int pipe_[2] = {-1, -1};
};

TEST_F(BoundedCall, GivesUpOnACallThatNeverReturns) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(posix::callWithin(readOneByte, pipe_[0], 300), 0);
    const long long took = msSince(start);
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 1500);
}

TEST_F(BoundedCall, ReportsACallThatFinishesOrFails) {
    ASSERT_EQ(::write(pipe_[1], "x", 1), 1);
    EXPECT_EQ(posix::callWithin(readOneByte, pipe_[0], 5000), 1);

    const int closed = ::dup(pipe_[0]);
    ::close(closed);
    EXPECT_EQ(posix::callWithin(readOneByte, closed, 5000), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(BoundedCall, LeavesTheTimerAndItsSignalAsTheyWere) {
    posix::callWithin(readOneByte, pipe_[0], 120);
    struct sigaction action {};
    ASSERT_EQ(::sigaction(SIGALRM, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    itimerval timer{};
    ASSERT_EQ(::getitimer(ITIMER_REAL, &timer), 0);
    EXPECT_EQ(timer.it_value.tv_sec, 0);
    EXPECT_EQ(timer.it_value.tv_usec, 0);
    EXPECT_EQ(timer.it_interval.tv_usec, 0);
}

}  // namespace
