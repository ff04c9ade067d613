/*
 * Tests fill_random against the system source and fill_random_from against FakeSource. FakeSource
 * is a static recorder passed as the callback, which returns 0 on success and -1 with errno set on
 * failure. Its request log shows the chunk sizes asked for, at most 256 bytes each. The failure
 * rows show that the first failing call ends the fill and that the message carries strerror of
 * that errno.
 */
#include "base/entropy.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace tavrin::base {
namespace {

bool all_zero(const std::uint8_t* first, std::size_t n) {
    return std::all_of(first, first + n, [](std::uint8_t b) { return b == 0; });
}

TEST(Entropy, FillsBuffersOfEverySizeToTheEnd) {
    // Sizes around the 256-byte chunk limit; the tail of each buffer must be
    // written too (the chance that 32 random bytes are all zero is 2^-256).
    for (std::size_t size : {16u, 32u, 255u, 256u, 257u, 511u, 512u, 513u, 4096u}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size, 0);
        const auto filled = fill_random(bytes);
        ASSERT_TRUE(filled.ok()) << filled.error().render();
        // For size 16 the tail is the whole buffer, so both checks cover the same bytes.
        const std::size_t tail = std::min<std::size_t>(32, size);
        EXPECT_FALSE(all_zero(bytes.data() + size - tail, tail));
        EXPECT_FALSE(all_zero(bytes.data(), tail));
    }
}

TEST(Entropy, EmptyBufferSucceeds) {
    std::vector<std::uint8_t> none;
    EXPECT_TRUE(fill_random(none).ok());
}

TEST(Entropy, TwoFillsDiffer) {
    std::vector<std::uint8_t> a(16), b(16);
    ASSERT_TRUE(fill_random(a).ok());
    ASSERT_TRUE(fill_random(b).ok());
    // Two independent 16-byte fills match with a chance of 2^-128.
    EXPECT_NE(a, b);
}

// Records every request so the chunking can be checked, and fails on a
// chosen call.
struct FakeSource {
    // The members are static and shared by every test here, so reset must run before each use.
    static inline std::vector<std::size_t> requests;
    // With 0 the fill never fails, since the count it is compared with is at least 1.
    static inline std::size_t fail_on_call = 0; // 0: never
    static inline int fail_errno = 0;

    static int call(void* buffer, std::size_t length) {
        requests.push_back(length);
        // The compare comes after the push, so fail_on_call counts from 1 and the failing request
        // is logged too.
        if (requests.size() == fail_on_call) {
            errno = fail_errno;
            return -1;
        }
        // 0xA5 marks every byte the source wrote, so the test can see that no byte was skipped.
        std::memset(buffer, 0xA5, length);
        return 0;
    }
    static void reset(std::size_t fail_on, int error) {
        requests.clear();
        fail_on_call = fail_on;
        fail_errno = error;
    }
};

struct ChunkRow {
    std::size_t size;
    std::vector<std::size_t> requests;
};

TEST(Entropy, AsksForAtMost256BytesAtATime) {
    const ChunkRow rows[] = {
        {0, {}}, {1, {1}}, {256, {256}}, {257, {256, 1}}, {600, {256, 256, 88}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        FakeSource::reset(0, 0);
        std::vector<std::uint8_t> bytes(row.size, 0);
        ASSERT_TRUE(fill_random_from(FakeSource::call, bytes).ok());
        EXPECT_EQ(FakeSource::requests, row.requests);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xA5; }));
    }
}

struct FailureRow {
    std::size_t fail_on_call;
    int error;
};

TEST(Entropy, ReportsTheSystemError) {
    // For 1000 bytes, failing on call 3 means two 256-byte chunks succeeded first.
    const FailureRow rows[] = {
        {1, ENOSYS},
        {2, EIO},
        {3, EFAULT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fail_on_call);
        FakeSource::reset(row.fail_on_call, row.error);
        std::vector<std::uint8_t> bytes(1000, 0);
        const auto filled = fill_random_from(FakeSource::call, bytes);
        ASSERT_FALSE(filled.ok());
        EXPECT_EQ(filled.error().kind, "entropy");
        // kind and message are compared exactly, with the system's own text for the errno.
        EXPECT_EQ(filled.error().message,
                  std::string("entropy: getentropy failed: ") + std::strerror(row.error));
        // It stops at the first failure.
        EXPECT_EQ(FakeSource::requests.size(), row.fail_on_call);
    }
}

} // namespace
} // namespace tavrin::base
