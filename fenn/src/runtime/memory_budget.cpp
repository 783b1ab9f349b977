#include "fenn/src/runtime/memory_budget.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>

namespace fenn::runtime {

namespace {

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

// The user address space of x86-64 with four-level page tables; the kernel
// maps nothing above it unless asked to, so no allocation can be larger.
constexpr uint64_t kAddressSpace = uint64_t{1} << 47;

// The files read here are a few kilobytes at most (mountinfo, which can be
// longer, is read a buffer at a time); reading them into a buffer on the
// stack needs no heap, which may be what is running out.
constexpr std::size_t kFileBytes = 8192;
constexpr std::size_t kPathBytes = 4096;

struct FileText {
  char bytes[kFileBytes];
  std::size_t size = 0;
  std::string_view view() const noexcept { return {bytes, size}; }
};

// The first kFileBytes of the file, or false when it cannot be read.
bool read_file(const char* path, FileText& text) noexcept {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.size = 0;
  for (;;) {
    const ssize_t got = ::read(fd, text.bytes + text.size, kFileBytes - text.size);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (got == 0 || (text.size += static_cast<std::size_t>(got)) == kFileBytes) break;
  }
  ::close(fd);
  return true;
}

// Hands each piece of `text` between `separator`s to `piece` until it returns
// true; returns whether one did.
template <class Piece>
bool each_piece(std::string_view text, char separator, Piece&& piece) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    if (piece(text.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

// Hands each line of a file of any length to `line`, as bytes it may change,
// until it returns true: for proc/self/mountinfo, which grows with the
// machine's mounts beyond what read_file keeps. A line longer than
// kFileBytes is passed over; a file that cannot be read has no lines.
template <class Line>
void each_file_line(const char* path, Line&& line) noexcept {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  FileText text;
  bool overlong = false;  // the buffer starts within a line that did not fit
  for (bool done = false; !done;) {
    const ssize_t got = ::read(fd, text.bytes + text.size, kFileBytes - text.size);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const bool at_end = got == 0;
    text.size += static_cast<std::size_t>(got);
    // Every whole line; at the end of the file the unfinished one as well.
    std::size_t start = 0;
    while (!done && start < text.size) {
      char* const begin = text.bytes + start;
      const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', text.size - start));
      if (newline == nullptr && !at_end) break;
      const std::size_t end = newline != nullptr ? static_cast<std::size_t>(newline - text.bytes)
                                                 : text.size;
      if (!overlong) done = line(std::span<char>(begin, end - start));
      overlong = false;
      start = end + 1;
    }
    if (at_end) break;
    std::size_t rest = text.size - start;
    if (rest == kFileBytes) {
      overlong = true;
      rest = 0;
    }
    std::memmove(text.bytes, text.bytes + start, rest);
    text.size = rest;
  }
  ::close(fd);
}

// `parts` one after the other, or false when they do not fit.
bool join(char (&path)[kPathBytes], std::initializer_list<std::string_view> parts) noexcept {
  std::size_t size = 0;
  for (const std::string_view part : parts) {
    if (part.size() >= kPathBytes - size) return false;
    if (!part.empty()) std::memcpy(path + size, part.data(), part.size());
    size += part.size();
  }
  path[size] = '\0';
  return true;
}

bool read_at(std::string_view dir, std::string_view name, FileText& text) noexcept {
  char path[kPathBytes];
  return join(path, {dir, name}) && read_file(path, text);
}

std::optional<uint64_t> leading_number(std::string_view text) noexcept {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc{}) return std::nullopt;
  return value;
}

// The number after `key` on the line that starts with it ("MemAvailable:",
// "inactive_file ").
std::optional<uint64_t> keyed_number(std::string_view text, std::string_view key) noexcept {
  std::optional<uint64_t> number;
  each_piece(text, '\n', [&](std::string_view line) {
    if (line.substr(0, key.size()) != key) return false;
    number = leading_number(line.substr(key.size()));
    return true;
  });
  return number;
}

void keep_least(std::optional<uint64_t>& least, uint64_t figure) noexcept {
  if (!least || figure < *least) least = figure;
}

void keep_least(std::optional<uint64_t>& least, std::optional<uint64_t> figure) noexcept {
  if (figure) keep_least(least, *figure);
}

std::optional<uint64_t> machine_room(const MemorySources& sources) noexcept {
  FileText text;
  if (!read_at(sources.proc, "/meminfo", text)) return std::nullopt;
  const auto available = keyed_number(text.view(), "MemAvailable:");
  if (!available) return std::nullopt;
  const uint64_t swap = keyed_number(text.view(), "SwapFree:").value_or(0);
  return bytes_for(sum_bytes(*available, swap), 1024);
}

// The files of a memory group: its limit, its usage, and the line of
// memory.stat with the page cache that the kernel drops before it kills.
struct GroupFiles {
  std::string_view limit, usage, cache;
};
constexpr GroupFiles kUnifiedFiles{"/memory.max", "/memory.current", "inactive_file "};
// A v1 usage includes the group's descendants, so the cache must too.
constexpr GroupFiles kV1Files{"/memory.limit_in_bytes", "/memory.usage_in_bytes",
                              "total_inactive_file "};

// v1 shows "no limit" as the largest page count in bytes, 2^63 less a page
// or so; v2 writes "max", which reads as no number.
constexpr uint64_t kNoLimit = uint64_t{1} << 62;

// What one group with a limit leaves, or nothing for a group without one.
std::optional<uint64_t> group_room(std::string_view dir, const GroupFiles& files) noexcept {
  FileText text;
  if (!read_at(dir, files.limit, text)) return std::nullopt;
  const auto limit = leading_number(text.view());
  if (!limit || *limit >= kNoLimit) return std::nullopt;
  if (!read_at(dir, files.usage, text)) return std::nullopt;
  const auto usage = leading_number(text.view());
  if (!usage) return std::nullopt;
  uint64_t cache = 0;
  if (read_at(dir, "/memory.stat", text)) cache = keyed_number(text.view(), files.cache).value_or(0);
  const uint64_t left = *limit > *usage ? *limit - *usage : 0;
  return std::min(*limit, sum_bytes(left, cache));
}

// The least that the group `group` (a path from the hierarchy's root, "/"
// for the root itself) and each of its ancestors leave, their folders found
// under `mounts` + `root`.
std::optional<uint64_t> hierarchy_room(std::string_view mounts, std::string_view root,
                                       std::string_view group, const GroupFiles& files) noexcept {
  std::optional<uint64_t> least;
  while (!group.empty() && group.back() == '/') group.remove_suffix(1);
  for (;;) {
    char dir[kPathBytes];
    if (!join(dir, {mounts, root, group})) return least;
    keep_least(least, group_room(dir, files));
    if (group.empty()) return least;
    group = group.substr(0, group.rfind('/'));
  }
}

// Undoes the octal escapes of a mountinfo field ("\040" for a space) in place.
std::string_view unescape(std::span<char> field) noexcept {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::size_t out = 0;
  for (std::size_t in = 0; in < field.size(); ++out) {
    if (field[in] == '\\' && in + 3 < field.size() && octal(field[in + 1]) &&
        octal(field[in + 2]) && octal(field[in + 3])) {
      field[out] = static_cast<char>((field[in + 1] - '0') << 6 | (field[in + 2] - '0') << 3 |
                                     (field[in + 3] - '0'));
      in += 4;
    } else {
      field[out] = field[in++];
    }
  }
  return {field.data(), out};
}

// Where a v1 memory hierarchy is mounted, from a line of proc/self/mountinfo:
// the group at the mount's root and the mount point.
struct Mount {
  std::string_view root, point;
};

std::optional<Mount> memory_mount(std::span<char> line) noexcept {
  // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
  std::span<char> root, point;
  std::string_view type, super_options;
  std::size_t field = 0, after_separator = 0;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ') ++end;
    const std::span<char> text = line.subspan(at, end - at);
    const std::string_view view(text.data(), text.size());
    if (after_separator > 0) {
      if (after_separator == 1) type = view;
      if (after_separator == 3) super_options = view;
      ++after_separator;
    } else if (field == 3) {
      root = text;
    } else if (field == 4) {
      point = text;
    } else if (field > 5 && view == "-") {
      after_separator = 1;
    }
    ++field;
    at = end + 1;
  }
  const bool memory = each_piece(super_options, ',', [](std::string_view option) {
    return option == "memory";
  });
  if (type != "cgroup" || !memory || root.empty() || point.empty()) return std::nullopt;
  return Mount{unescape(root), unescape(point)};
}

// The v1 memory group `group` (as proc/self/cgroup names it) and its
// ancestors, as far as the mount that holds it shows them.
std::optional<uint64_t> v1_room(const MemorySources& sources, std::string_view group) noexcept {
  char path[kPathBytes];
  if (!join(path, {sources.proc, "/self/mountinfo"})) return std::nullopt;
  std::optional<uint64_t> least;
  each_file_line(path, [&](std::span<char> line) {
    const std::optional<Mount> mount = memory_mount(line);
    if (!mount) return false;
    // A mount whose root is a group shows that group and what lies below it.
    const std::string_view root = mount->root == "/" ? std::string_view{} : mount->root;
    if (group.substr(0, root.size()) != root) return false;
    const std::string_view below = group.substr(root.size());
    if (!below.empty() && below.front() != '/') return false;
    least = hierarchy_room(sources.mounts, mount->point, below, kV1Files);
    return true;
  });
  return least;
}

// The groups named in proc/self/cgroup: the v2 one on the "0::" line, the v1
// memory controller's on the line that lists "memory" ("4:memory:/app").
std::optional<uint64_t> cgroup_room(const MemorySources& sources) noexcept {
  FileText text;
  if (!read_at(sources.proc, "/self/cgroup", text)) return std::nullopt;
  std::string_view unified, memory;
  each_piece(text.view(), '\n', [&](std::string_view line) {
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) return false;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    if (group.empty() || group.front() != '/') return false;
    if (line.substr(0, first) == "0" && controllers.empty()) {
      unified = group;
    } else if (each_piece(controllers, ',', [](std::string_view c) { return c == "memory"; })) {
      memory = group;
    }
    return false;
  });
  std::optional<uint64_t> least;
  if (!unified.empty()) keep_least(least, hierarchy_room({}, sources.cgroup, unified, kUnifiedFiles));
  if (!memory.empty()) keep_least(least, v1_room(sources, memory));
  return least;
}

std::optional<uint64_t> address_room(const MemorySources& sources) noexcept {
  if (!sources.address_limit) return std::nullopt;
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  FileText text;
  if (!read_at(sources.proc, "/self/statm", text)) return std::nullopt;
  const auto pages = leading_number(text.view());
  const long page = ::sysconf(_SC_PAGESIZE);
  if (!pages || page <= 0) return std::nullopt;
  const uint64_t mapped = bytes_for(*pages, static_cast<uint64_t>(page));
  const uint64_t cap = limit.rlim_cur;
  return cap > mapped ? cap - mapped : 0;
}

}  // namespace

uint64_t bytes_for(uint64_t count, uint64_t size) noexcept {
  uint64_t product = 0;
  return __builtin_mul_overflow(count, size, &product) ? kSaturated : product;
}

uint64_t sum_bytes(uint64_t a, uint64_t b) noexcept {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? kSaturated : sum;
}

std::optional<uint64_t> obtainable_bytes(const MemorySources& sources) {
  std::optional<uint64_t> least;
  for (const auto& room : {machine_room(sources), cgroup_room(sources), address_room(sources)})
    keep_least(least, room);
  return least;
}

bool can_get(uint64_t bytes, const MemorySources& sources) {
  if (bytes <= kUncheckedBytes) return true;
  if (bytes > kAddressSpace) return false;
  const std::optional<uint64_t> room = obtainable_bytes(sources);
  return !room || bytes <= *room;
}

bool can_get(uint64_t bytes) {
  // Built once: the default sources never change.
  static const MemorySources system;
  return can_get(bytes, system);
}

}  // namespace fenn::runtime
