// The memory budget reads what the machine, the control groups and the
// address-space limit leave, and grants a request only when every figure it
// can read covers it. The figures come from a fake /proc, a cgroup v2 tree
// and the mounts of cgroup v1 hierarchies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "fenn/src/runtime/memory_budget.hpp"
#include "support/child_limits.hpp"

namespace {

namespace fs = std::filesystem;
using fenn::runtime::can_get;
using fenn::runtime::kUncheckedBytes;
using fenn::runtime::MemorySources;
using fenn::runtime::obtainable_bytes;
using limits_test::kMiB;

// Figures in proc/meminfo are in kB, so the tests pass 8 * 1024 * 1024 where they mean 8 GiB, and
// 1024 * 1024 of swap where they mean the extra kGiB in each expected machine figure.
constexpr uint64_t kGiB = uint64_t{1} << 30;

// A temporary tree holding proc/ and cgroup/, removed with the fixture.
class FakeSystem {
 public:
  // The pid and the per-process counter give each fixture its own tree, so two fixtures alive at
  // once, as in the test that builds an unreadable one beside another, never share files. All
  // three roots exist even when nothing is written into them.
  FakeSystem() {
    root_ = fs::temp_directory_path() / ("memory_budget_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(counter_++));
    fs::create_directories(root_ / "proc" / "self");
    fs::create_directories(root_ / "cgroup");
    fs::create_directories(root_ / "mounts");
  }
  // The destructor removes the whole tree. Copies are deleted so that no two objects remove the
  // same root.
  ~FakeSystem() { fs::remove_all(root_); }
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  // Parent directories are made first so that nested groups such as cgroup/a/b/c can be written
  // directly. An existing file is truncated, which lets a test change a group's figures in place.
  void write(const std::string& relative, const std::string& text) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // Only MemAvailable and SwapFree vary; the cases expect their sum. For example, 4 * 1024 * 1024
  // kB available plus 1024 * 1024 kB of swap is expected as 4 GiB + 1 GiB.
  void meminfo(uint64_t available_kib, uint64_t swap_free_kib) const {
    write("proc/meminfo", "MemTotal:       65536000 kB\nMemFree:          100 kB\nMemAvailable:   " +
                              std::to_string(available_kib) + " kB\nSwapTotal:  0 kB\nSwapFree:   " +
                              std::to_string(swap_free_kib) + " kB\n");
  }

  // A v2 group (relative to the hierarchy's root, "" for the root itself).
  void group(const std::string& path, const std::string& max, uint64_t current,
             std::optional<uint64_t> inactive_file = std::nullopt) const {
    // An empty path writes the files into cgroup/ itself, the hierarchy's root.
    const std::string dir = "cgroup" + path;
    write(dir + "/memory.max", max + "\n");
    write(dir + "/memory.current", std::to_string(current) + "\n");
    // Without inactive_file no memory.stat exists, so the group has no droppable cache to add.
    if (inactive_file)
      write(dir + "/memory.stat",
            "anon 4096\nfile 8192\nactive_file 100\ninactive_file " + std::to_string(*inactive_file) +
                "\nslab 0\n");
  }

  // A group of a v1 memory hierarchy, at `dir` as the mount points of
  // proc/self/mountinfo name it ("/sys/fs/cgroup/memory/app").
  void v1_group(const std::string& dir, const std::string& limit, uint64_t usage,
                uint64_t total_inactive_file) const {
    // A v1 group lives under mounts/ followed by its full mount path, so
    // "/sys/fs/cgroup/memory/app" lands in mounts/sys/fs/cgroup/memory/app.
    const std::string at = "mounts" + dir;
    write(at + "/memory.limit_in_bytes", limit + "\n");
    write(at + "/memory.usage_in_bytes", std::to_string(usage) + "\n");
    // The group's own inactive_file leaves out its descendants, which its
    // usage counts: only the total is the group's.
    write(at + "/memory.stat", "cache 8192\nrss 4096\ninactive_file 1\nactive_file 0\n"
                               "hierarchical_memory_limit " + limit +
                                   "\ntotal_cache 8192\ntotal_inactive_file " +
                                   std::to_string(total_inactive_file) + "\n");
  }

  MemorySources sources() const {
    return MemorySources{(root_ / "proc").string(), (root_ / "cgroup").string(),
                         (root_ / "mounts").string(), false};
  }

 private:
  // This is incremented on every construction, so names stay distinct within one process.
  static inline int counter_ = 0;
  fs::path root_;
};

TEST(MemoryBudget, TheLeastOfTheFiguresItCanReadDecides) {
  struct Case {
    const char* what;
    std::optional<uint64_t> available_kib;  // nothing: no meminfo
    const char* cgroup_line;               // nothing: no proc/self/cgroup
    // The key is the path below the v2 root, and the value is the text of memory.max with the byte
    // count of memory.current.
    std::map<std::string, std::pair<std::string, uint64_t>> groups;  // path: max, current
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {"nothing readable", std::nullopt, nullptr, {}, std::nullopt},
      {"the machine alone, swap included", 4 * 1024 * 1024, nullptr, {}, 4 * kGiB + kGiB},
      {"a group's limit below the machine's", 8 * 1024 * 1024, "0::/app\n",
       {{"/app", {std::to_string(3 * kGiB), kGiB}}}, 2 * kGiB},
      {"a group without a limit", 1024 * 1024, "0::/app\n", {{"/app", {"max", kGiB}}},
       kGiB + kGiB},
      {"an ancestor's limit below the group's", 8 * 1024 * 1024, "0::/a/b/c\n",
       {{"/a/b/c", {std::to_string(4 * kGiB), kGiB}},
        {"/a", {std::to_string(2 * kGiB), kGiB + 512 * kMiB}}},
       512 * kMiB},
      {"the hierarchy's root as the group (a namespace)", 8 * 1024 * 1024, "0::/\n",
       {{"", {std::to_string(kGiB), 256 * kMiB}}}, 768 * kMiB},
      {"a group above its limit", 8 * 1024 * 1024, "0::/app\n",
       {{"/app", {std::to_string(kGiB), 2 * kGiB}}}, 0},
      {"only cgroup v1 lines", 8 * 1024 * 1024, "4:memory:/app\n1:cpu:/\n", {}, 8 * kGiB + kGiB},
  };
  // Example traces: with a 3 GiB limit and 1 GiB in use, /app leaves 2 GiB, below the machine's 9
  // GiB. For /a/b/c, /a leaves 2 GiB - 1.5 GiB = 512 MiB, the least; /a/b has no files. A group
  // over its limit gives 0 rather than wrapping. v1 lines without a mountinfo leave only the
  // machine's 9 GiB.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh tree so that no file from an earlier case is read.
    FakeSystem system;
    if (c.available_kib) system.meminfo(*c.available_kib, 1024 * 1024);
    if (c.cgroup_line) system.write("proc/self/cgroup", c.cgroup_line);
    for (const auto& [path, limit] : c.groups) system.group(path, limit.first, limit.second);
    EXPECT_EQ(obtainable_bytes(system.sources()), c.expected);
  }
}

// A v1 hierarchy mounted as on most hosts, with a shared-propagation field
// before the separator.
constexpr const char* kMemoryMount =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,nosuid,nodev,noexec,relatime shared:17 - cgroup cgroup "
    "rw,memory\n";
// This is a v1 hierarchy without the memory controller. Alone it leaves the machine figure as the
// answer.
constexpr const char* kCpuMount =
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n";
// What the kernel shows for a v1 group without a limit.
constexpr const char* kNoV1Limit = "9223372036854771712";

// Builds count overlay mounts with distinct ids and mount points, none of them a cgroup, to push
// the memory mount further into the file.
std::string many_mounts(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i)
    lines += std::to_string(100 + i) + " 23 0:" + std::to_string(60 + i) +
             " / /var/lib/containers/overlay/" + std::to_string(i) +
             "/merged rw,relatime - overlay overlay rw,lowerdir=/l/" + std::to_string(i) + "\n";
  return lines;
}

TEST(MemoryBudget, CgroupV1GroupsCountThroughTheirMounts) {
  struct Group {
    std::string limit;
    uint64_t usage;
    uint64_t total_inactive_file = 0;
  };
  struct Case {
    const char* what;
    std::string cgroup;     // proc/self/cgroup
    std::string mountinfo;  // proc/self/mountinfo
    std::map<std::string, Group> groups;  // folder as mounted: limit, usage, cache
    uint64_t expected;
  };
  // 8 GiB available plus 1 GiB of free swap, as written for every case below.
  const uint64_t machine = 8 * kGiB + kGiB;
  const std::string memory_app = "/sys/fs/cgroup/memory/app";
  // Traces: 3 GiB - 1 GiB + 256 MiB droppable gives 2 GiB + 256 MiB. When a mount's root equals
  // the group, its files sit at the mount point: 1 GiB - 256 MiB = 768 MiB. In "v2 below v1",
  // /tight leaves 1 GiB - 768 MiB = 256 MiB, less than the v1 group's 1 GiB.
  const Case cases[] = {
      {"a group's limit, less its usage, plus the page cache it can drop",
       "9:name=systemd:/\n4:memory:/app\n1:cpu,cpuacct:/\n0::/\n",
       std::string(kCpuMount) + kMemoryMount,
       {{memory_app, {std::to_string(3 * kGiB), kGiB, 256 * kMiB}}},
       2 * kGiB + 256 * kMiB},
      {"no limit", "4:memory:/app\n", kMemoryMount, {{memory_app, {kNoV1Limit, kGiB}}}, machine},
      {"an ancestor's limit below the group's", "4:memory:/a/b\n", kMemoryMount,
       {{"/sys/fs/cgroup/memory/a/b", {std::to_string(4 * kGiB), kGiB}},
        {"/sys/fs/cgroup/memory/a", {std::to_string(2 * kGiB), kGiB + 512 * kMiB}},
        {"/sys/fs/cgroup/memory", {kNoV1Limit, 3 * kGiB}}},
       512 * kMiB},
      {"a mount whose root is the group (a container without its own namespace)",
       "4:memory:/docker/abc\n",
       "1209 1201 0:33 /docker/abc /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n",
       {{"/sys/fs/cgroup/memory", {std::to_string(kGiB), 256 * kMiB}}},
       768 * kMiB},
      {"mounts that do not hold the group are passed over", "4:memory:/app\n",
       "50 32 0:33 /other /srv/other rw - cgroup cgroup rw,memory\n"
       "51 32 0:33 /ap /srv/ap rw - cgroup cgroup rw,memory\n"
       "52 32 0:40 / /srv/unified rw - cgroup2 cgroup2 rw\n" +
           std::string(kMemoryMount),
       {{"/srv/other/app", {std::to_string(kMiB), 0}},
        {"/srv/app", {std::to_string(kMiB), 0}},
        {"/srv/unified/app", {std::to_string(kMiB), 0}},
        {memory_app, {std::to_string(2 * kGiB), kGiB}}},
       kGiB},
      {"an escaped space in the mount point", "4:memory:/app\n",
       "36 32 0:33 / /sys/fs/cgroup/mem\\040ory rw - cgroup cgroup rw,memory\n",
       {{"/sys/fs/cgroup/mem ory/app", {std::to_string(2 * kGiB), kGiB}}},
       kGiB},
      {"the mount after more than a buffer of other mounts, one longer than a buffer",
       "4:memory:/app\n",
       many_mounts(100) + "99 23 0:59 / /" + std::string(10000, 'x') + " rw - tmpfs tmpfs rw\n" +
           many_mounts(100) + kMemoryMount,
       {{memory_app, {std::to_string(2 * kGiB), kGiB}}},
       kGiB},
      {"a hybrid host, v1 below v2", "0::/user.slice\n4:memory:/app\n", kMemoryMount,
       {{memory_app, {std::to_string(2 * kGiB), kGiB}}},
       kGiB},
      {"a hybrid host, v2 below v1", "0::/tight\n4:memory:/app\n", kMemoryMount,
       {{memory_app, {std::to_string(2 * kGiB), kGiB}}},
       256 * kMiB},
      {"no memory hierarchy among the mounts", "4:memory:/app\n", kCpuMount,
       {{memory_app, {std::to_string(2 * kGiB), kGiB}}},
       machine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.meminfo(8 * 1024 * 1024, 1024 * 1024);
    system.write("proc/self/cgroup", c.cgroup);
    system.write("proc/self/mountinfo", c.mountinfo);
    // Both v2 groups exist in every case, but the expected figures show they count only when
    // proc/self/cgroup names them on a 0:: line.
    system.group("/user.slice", std::to_string(4 * kGiB), kGiB);
    system.group("/tight", std::to_string(kGiB), 768 * kMiB);
    for (const auto& [dir, group] : c.groups)
      system.v1_group(dir, group.limit, group.usage, group.total_inactive_file);
    EXPECT_EQ(obtainable_bytes(system.sources()), c.expected);
  }
}

// 2 GiB limit - (2 GiB - 100 MiB) used + 900 MiB droppable = 1000 MiB.
TEST(MemoryBudget, PageCacheTheGroupCanDropCountsAsRoom) {
  FakeSystem system;
  system.write("proc/self/cgroup", "0::/app\n");
  system.group("/app", std::to_string(2 * kGiB), 2 * kGiB - 100 * kMiB, 900 * kMiB);
  EXPECT_EQ(obtainable_bytes(system.sources()), 1000 * kMiB);
  // Never more than the limit itself.
  system.group("/app", std::to_string(kGiB), 512 * kMiB, 4 * kGiB);
  EXPECT_EQ(obtainable_bytes(system.sources()), kGiB);
}

// Even with no room left, kUncheckedBytes is granted and one byte more is refused. So requests up
// to kUncheckedBytes pass without the figures deciding.
TEST(MemoryBudget, GrantsSmallRequestsUnreadAndRefusesWhatNoAddressSpaceHolds) {
  FakeSystem system;
  system.meminfo(0, 0);  // nothing left at all
  EXPECT_TRUE(can_get(kUncheckedBytes, system.sources()));
  EXPECT_FALSE(can_get(kUncheckedBytes + 1, system.sources()));

  const FakeSystem unreadable;  // no figures: the allocation decides
  // With no figures at all, 64 GiB is granted while 2^48 bytes and UINT64_MAX are refused.
  EXPECT_TRUE(can_get(64 * kGiB, unreadable.sources()));
  EXPECT_FALSE(can_get(uint64_t{1} << 48, unreadable.sources()));
  EXPECT_FALSE(can_get(UINT64_MAX, unreadable.sources()));
}

TEST(MemoryBudget, ARequestIsGrantedUpToTheRoomExactly) {
  FakeSystem system;
  // 100 * 1024 kB is exactly 100 MiB, and the boundary is inclusive.
  system.meminfo(100 * 1024, 0);  // 100 MiB
  EXPECT_TRUE(can_get(100 * kMiB, system.sources()));
  EXPECT_FALSE(can_get(100 * kMiB + 1, system.sources()));
}

TEST(MemoryBudget, SizesSaturateInsteadOfWrapping) {
  EXPECT_EQ(fenn::runtime::bytes_for(uint64_t{1} << 40, 16), uint64_t{1} << 44);
  // 2^62 * 16 = 2^66 does not fit in 64 bits, so the result saturates at UINT64_MAX. The sum on
  // the next line saturates the same way.
  EXPECT_EQ(fenn::runtime::bytes_for(uint64_t{1} << 62, 16), UINT64_MAX);
  EXPECT_EQ(fenn::runtime::sum_bytes(UINT64_MAX - 1, 2), UINT64_MAX);
  EXPECT_EQ(fenn::runtime::sum_bytes(1, 2), 3u);
}

using MemoryBudgetLimit = limits_test::ChildLimits;

// RLIMIT_AS is read live: in a child capped 256 MiB above what it maps, the
// room is at most those 256 MiB, and a request beyond them is refused.
TEST_F(MemoryBudgetLimit, TheAddressSpaceLimitLeavesWhatIsNotMappedYet) {
  // EXPECT_EXIT runs the block in a child process, so the cap never binds the test process. _Exit
  // reports the verdict as the exit code, which is 0 only when the room lies between 200 and 256
  // MiB, 128 MiB is granted and 300 MiB is refused.
  EXPECT_EXIT(
      {
        limits_test::cap_address_space(256 * kMiB);
        const std::optional<uint64_t> room = obtainable_bytes(MemorySources{});
        const bool bounded = room && *room <= 256 * kMiB && *room >= 200 * kMiB;
        std::_Exit(bounded && can_get(128 * kMiB) && !can_get(300 * kMiB) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
