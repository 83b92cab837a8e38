// Names for the cases of parameterised tests, so that a listing of the tests reads the same in
// every run: a case's own text made into a test name, by a case's `name` field or by a file's
// stem. Each case struct also has a PrintTo beside it that prints its values.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

// Every character that may not stand in a test name becomes '_'.
inline std::string TestNameOf(std::string text) {
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return text;
}

// Names each case by its `name` field.
struct ByCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return TestNameOf(info.param.name);
    }
};

// Names each case, a file's path, by the file's name without its folder and extension.
inline std::string ByFileStem(const ::testing::TestParamInfo<std::string>& info) {
    return TestNameOf(std::filesystem::path(info.param).stem().string());
}
