// Test support: the environment that says where the single-copy lock lives (the runtime, cache
// and home folders), pointed at folders of a test's own and put back as it was afterwards.
#pragma once

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

class LockEnvironment {
   public:
    // Keeps the present values; the lock then lives in `runtimeFolder`, which the test makes.
    explicit LockEnvironment(const std::string& runtimeFolder) {
        for (size_t i = 0; i < std::size(VARIABLES); ++i) {
            const char* value = std::getenv(VARIABLES[i]);
            if (value != nullptr) saved_[i] = value;
        }
        Set("XDG_RUNTIME_DIR", runtimeFolder.c_str());
    }
    ~LockEnvironment() {
        for (size_t i = 0; i < std::size(VARIABLES); ++i) {
            Set(VARIABLES[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }
    LockEnvironment(const LockEnvironment&) = delete;
    LockEnvironment& operator=(const LockEnvironment&) = delete;

    // Sets `variable` to `value`, or unsets it when value is null.
    static void Set(const char* variable, const char* value) {
        if (value != nullptr) {
            setenv(variable, value, 1);
        } else {
            unsetenv(variable);
        }
    }

   private:
    static constexpr const char* VARIABLES[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::optional<std::string> saved_[std::size(VARIABLES)];
};
