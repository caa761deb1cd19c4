// The block that every overwrite pattern is written from.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Pseudo-random bytes: a linear congruential generator whose byte is bits 16
// to 23 of each new state.
class RandomBytes {
public:
    explicit RandomBytes(uint32_t seed) : state_(seed) {}
    unsigned char Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<unsigned char>((state_ >> 16) & 0xFF);
    }

private:
    uint32_t state_;
};

// One pattern, 32 KiB of it (one random block), repeated over a buffer of up
// to 1 MiB so that long stretches go out in few writes; the bytes written are
// the same whatever the buffer's size. The buffer is allocated once, page
// aligned, so that it also serves handles opened without buffering.
class PassBuffer {
public:
    static constexpr size_t kSize = 32768;        // one period of a pattern
    static constexpr size_t kLargest = 1 << 20;   // most bytes one write takes
    static constexpr size_t kAlignment = 4096;

    // Room for writes of up to `longestWrite` bytes (at least one period).
    explicit PassBuffer(unsigned long long longestWrite = kSize);
    ~PassBuffer();
    PassBuffer(const PassBuffer&) = delete;
    PassBuffer& operator=(const PassBuffer&) = delete;

    // Pattern 1: zeros, 2: 0xFF, 3: pseudo-random bytes seeded with the tick
    // count; repeated over as much of the buffer as `longestWrite` needs.
    void Fill(int pattern, unsigned long long longestWrite = kLargest);
    const unsigned char* data() const { return data_; }
    // The bytes the last Fill made ready (whole periods).
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

private:
    unsigned char* data_;
    size_t capacity_;
    size_t size_ = 0;
};
