#pragma once

// The caller's source position, for fatal-error reports.
//
// std::source_location is not usable with every compiler we build with:
// clang 14 on libstdc++ 12 lacks the builtin that <source_location> needs, so
// the asan preset would not compile. The __builtin_FILE/LINE/COLUMN intrinsics
// (column where the compiler has it) exist in both GCC and clang and give the same answer as default
// arguments. Remove once the oldest supported clang provides __builtin_source_location.

#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define TAVRIN_BUILTIN_COLUMN() __builtin_COLUMN()
#endif
#endif
#ifndef TAVRIN_BUILTIN_COLUMN
// GCC 12 has no column builtin; the report then names file and line only.
#define TAVRIN_BUILTIN_COLUMN() 0u
#endif

namespace tavrin::base {

class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE(),
                                            unsigned column = TAVRIN_BUILTIN_COLUMN()) noexcept {
        return SourceLocation(file, line, column);
    }

    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr unsigned column() const noexcept { return m_column; }

private:
    constexpr SourceLocation(const char* file, unsigned line, unsigned column) noexcept
        : m_file(file), m_line(line), m_column(column) {}

    const char* m_file;
    unsigned m_line;
    unsigned m_column;
};

} // namespace tavrin::base
