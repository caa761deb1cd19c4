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

// 32 KiB filled once per pattern and written repeatedly. It lives on the
// caller's stack; its start is aligned to 4096 bytes so that it also serves
// handles opened without buffering on drives with sectors up to 4 KiB.
class PassBuffer {
public:
    static const size_t kSize = 32768;
    static const size_t kAlignment = 4096;

    PassBuffer() {
        uintptr_t p = reinterpret_cast<uintptr_t>(raw_);
        data_ = reinterpret_cast<unsigned char*>((p + kAlignment - 1) & ~(uintptr_t)(kAlignment - 1));
    }
    PassBuffer(const PassBuffer&) = delete;
    PassBuffer& operator=(const PassBuffer&) = delete;

    // Pattern 1: zeros, 2: 0xFF, 3: pseudo-random bytes seeded with the tick count.
    void Fill(int pattern);
    const unsigned char* data() const { return data_; }

private:
    unsigned char raw_[kSize + kAlignment];
    unsigned char* data_;
};
