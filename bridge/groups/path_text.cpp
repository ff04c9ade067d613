/*
 * Works on slash-separated path strings without touching the file system. split breaks a path into
 * its non-empty segments, and normalize folds "." and ".." over those segments and rebuilds the
 * text. join and resolve glue segments together and pass the result to normalize. dirname,
 * basename and extname take the last segment apart after strip_trailing, so a trailing slash never
 * counts as an empty last segment.
 */
#include "bridge/groups/path_text.hpp"

namespace tavrin::bridge::groups::path_text {

namespace {

// Empty pieces between repeated slashes and at either end are dropped, so "/a//b/" gives {"a",
// "b"}. The views point into path, so path must outlive them.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    // The <= gives a path that ends in a slash one more round; in that round find returns npos and
    // the loop breaks.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto stop = end == std::string_view::npos ? path.size() : end;
        if (stop > start)
            segments.push_back(path.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return segments;
}

// Removes trailing "/" but keeps a lone root.
std::string_view strip_trailing(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
    if (path.empty())
        return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> kept;
    for (auto segment : split(path)) {
        if (segment == ".")
            continue;
        if (segment == "..") {
            // A ".." cancels the previous real segment. At the root of an absolute path it is
            // dropped. In a relative path with nothing to cancel, or only ".." before it, it is
            // kept, so "a/../../b" gives "../b".
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(segment);
            continue;
        }
        kept.push_back(segment);
    }
    // When everything cancels in a relative path, as in "a/..", the result is "."; an absolute
    // path falls through and yields "/".
    if (kept.empty() && !absolute) {
        return trailing ? "./" : ".";
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    // Keeps the input's trailing slash; the check stops "/" from becoming "//" when an absolute
    // path folds to the root, as "/a/../" does.
    if (trailing && result.back() != '/')
        result += '/';
    return result;
}

std::string join(const std::vector<std::string>& segments) {
    std::string joined;
    for (const auto& segment : segments) {
        if (segment.empty())
            continue;
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    // Since the pieces are simply joined with "/" and normalized, {"a", "/b"} becomes "a//b" and
    // then "a/b": a later absolute segment does not restart the path, unlike in resolve.
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& segments, std::string_view base) {
    std::string resolved;
    bool absolute = false;
    // Walks from the last segment leftward, prepending each one, and stops right after the first
    // absolute one, so {"/x", "/y", "z"} gives "/y/z".
    for (auto it = segments.rbegin(); it != segments.rend() && !absolute; ++it) {
        if (it->empty())
            continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
        absolute = is_absolute(*it);
    }
    if (!absolute)
        resolved = resolved.empty() ? std::string(base) : std::string(base) + "/" + resolved;
    // normalize keeps a trailing slash, and it is cut here; strip_trailing leaves a lone "/"
    // alone.
    return std::string(strip_trailing(normalize(resolved)));
}

std::string dirname(std::string_view path) {
    if (path.empty())
        return ".";
    // Trailing slashes go first, so "/a/b/" gives "/a". Stripping the parent also removes doubled
    // slashes, as in "/a//b" giving "/a". An empty parent means the only slash was the root, as in
    // "/b" or "/".
    path = strip_trailing(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    auto parent = strip_trailing(path.substr(0, slash));
    return parent.empty() ? "/" : std::string(parent);
}

std::string basename(std::string_view path, std::string_view ext) {
    path = strip_trailing(path);
    // The root has no name; an empty path also ends up as "" through the npos branch below.
    if (path == "/")
        return "";
    const auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The name must be longer than ext, so basename("a.txt", "a.txt") stays "a.txt" instead of
    // becoming empty.
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
        name.remove_suffix(ext.size());
    return std::string(name);
}

std::string extname(std::string_view path) {
    const std::string name = basename(path);
    const auto dot = name.rfind('.');
    // dot == 0 is a leading-dot name such as ".bashrc", and a dot in the last place, as in "b.",
    // leaves no extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return "";
    // A name made only of dots ("..") has no extension.
    if (name.find_first_not_of('.') == std::string::npos)
        return "";
    // Taken from the last dot, so "a.tar.gz" gives ".gz".
    return name.substr(dot);
}

} // namespace tavrin::bridge::groups::path_text
