// lx_save_file end to end: a real runtime and real files; only the person at
// the dialog is stood in for.

#include "host/src/save_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <stdexcept>

#include "tests/host/save/save_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace save_test;
using hostkit::FileFilter;

// Compares in order on label and extensions, so the same filters in another order count as
// different.
bool same_filters(const std::vector<FileFilter>& a, const std::vector<FileFilter>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].label != b[i].label || a[i].extensions != b[i].extensions) return false;
  return true;
}

// Each test gets a fresh app, whose save dialog is whichever DialogStandIn the test holds at that
// moment, and a fresh scratch folder.
class LxSaveFile : public ::testing::Test {
 protected:
  hostkit::AppHandle app = make_app();
  ScratchFolder folder;
};

struct NameCase {
  std::string header_name;  // empty: no header
  std::string header_value;
  std::string suggested;
  std::vector<FileFilter> filters;
};

TEST_F(LxSaveFile, SuggestsTheCleanedNameWithAFilterForItsExtension) {
  // Each row gives the header sent, the name the dialog must suggest and the filters it must
  // offer. The header name matches in any case. A name that cleans to nothing, or raw UTF-8 bytes,
  // falls back to "Lorivex". A decoded %2F becomes '_'. Trailing dots and spaces are dropped,
  // which leaves "report." with an empty extension. A leading-dot name gets no filter, and the
  // filter label is the extension upper-cased ("ß" gives "SS").
  const NameCase cases[] = {
      {"", "", "Lorivex", {}},
      {"x-lx-filename", "%E5%88%86%E9%95%9C.csv", "\u5206\u955c.csv", {{"CSV", {"csv"}}}},
      {"X-LX-FileName", "shots.png", "shots.png", {{"PNG", {"png"}}}},
      {"x-lx-filename", ".env", ".env", {}},
      {"x-lx-filename", "archive.tar.GZ", "archive.tar.GZ", {{"GZ", {"GZ"}}}},
      {"x-lx-filename", "report. .", "report.", {{"", {""}}}},
      {"x-lx-filename", "a%2Fb.csv", "a_b.csv", {{"CSV", {"csv"}}}},
      {"x-lx-filename", "%20%20", "Lorivex", {}},
      {"x-lx-filename", "\xE5\x88\x86.csv", "Lorivex", {}},  // raw UTF-8 is unusable
      {"x-lx-filename", "stra%C3%9Fe.%C3%9F", "stra\u00dfe.\u00df", {{"SS", {"\u00df"}}}},
  };
  for (const auto& c : cases) {
    // The label ties each failed expectation to its case.
    const std::string shown = c.header_name.empty() ? "(no header)" : c.header_value;
    std::optional<std::pair<std::string, std::string>> header;
    if (!c.header_name.empty()) header = {c.header_name, c.header_value};
    const fs::path target = folder / "out.bin";
    DialogStandIn dialog([&](const auto&) { return path_choice(target); });

    const PageAnswer answer = save(app, make_save_request({bytes_of("a;b\n1;2\n")}, header));

    const auto requests = dialog.requests();
    ASSERT_EQ(requests.size(), 1u) << shown;
    const auto& shown_request = requests.front();
    EXPECT_EQ(shown_request.suggested_name, c.suggested) << shown;
    EXPECT_TRUE(same_filters(shown_request.filters, c.filters)) << shown;
    EXPECT_EQ(shown_request.owner, nullptr) << shown;  // no window "main" here
    EXPECT_TRUE(answer.ok) << shown;
    EXPECT_EQ(answer.value, true) << shown;
    EXPECT_EQ(read_file(target), "a;b\n1;2\n") << shown;
  }
}

TEST_F(LxSaveFile, JsonBodyIsRefusedWithoutADialog) {
  // None of these is a raw byte body, not even the object that looks like a data field. Each must
  // be refused before any dialog opens.
  const nlohmann::json bodies[] = {
      nlohmann::json::object(),       nlohmann::json::array(), "bytes", nullptr, 0,
      nlohmann::json{{"data", "a,b"}}};
  DialogStandIn dialog([&](const auto&) { return path_choice(folder / "never"); });
  for (const auto& body : bodies) {
    const PageAnswer answer = save(app, make_save_request({body}, {{"x-lx-filename", "a.csv"}}));
    EXPECT_FALSE(answer.ok) << body.dump();
    EXPECT_EQ(answer.value, "lx_save_file expects a raw byte body") << body.dump();
  }
  // The refusal comes before the dialog: nothing was asked and nothing was written.
  EXPECT_TRUE(dialog.requests().empty());
  EXPECT_TRUE(folder.entries().empty());
}

TEST_F(LxSaveFile, EmptyBodyWritesAnEmptyFileOverAnOldOne) {
  write_file(folder / "old.txt", "old content");
  DialogStandIn dialog([&](const auto&) { return path_choice(folder / "old.txt"); });
  // An empty byte body is still saved: the chosen file is cut to zero length, and nothing else is
  // left in the folder.
  const PageAnswer answer = save(app, make_save_request({hostkit::Bytes{}}));
  EXPECT_EQ(answer.value, true);
  EXPECT_EQ(fs::file_size(folder / "old.txt"), 0u);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"old.txt"});
}

TEST_F(LxSaveFile, CancelAnswersFalseAndTouchesNothing) {
  write_file(folder / "kept.csv", "kept");
  // Returning nullopt stands for the person cancelling. The answer is ok with value false, not an
  // error.
  DialogStandIn dialog([](const auto&) { return std::nullopt; });
  const PageAnswer answer =
      save(app, make_save_request({bytes_of("new")}, {{"x-lx-filename", "kept.csv"}}));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, false);
  EXPECT_EQ(read_file(folder / "kept.csv"), "kept");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.csv"});
}

TEST_F(LxSaveFile, UrlChoiceMustNameALocalFile) {
  // The URL keeps %20 encoded, and the save must decode it, so the file appears as "shot
  // list.csv".
  const std::string file_url = "file://" + (folder / "shot%20list.csv").string();
  struct UrlCase {
    std::string url;
    bool ok;
    nlohmann::json value;
  };
  // A non-file scheme and a file URL whose %2F would decode to a slash inside a name both fail
  // with the same text and write nothing.
  const UrlCase cases[] = {
      {file_url, true, true},
      {"https://example.com/shot.csv", false, "URL is not a valid path"},
      {"file://" + (folder / "a%2Fb.csv").string(), false, "URL is not a valid path"},
  };
  for (const auto& c : cases) {
    DialogStandIn dialog([&](const auto&) { return url_choice(c.url); });
    const PageAnswer answer = save(app, make_save_request({bytes_of("1,2")}));
    EXPECT_EQ(answer.ok, c.ok) << c.url;
    EXPECT_EQ(answer.value, c.value) << c.url;
  }
  // Only the first case created a file.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"shot list.csv"});
  EXPECT_EQ(read_file(folder / "shot list.csv"), "1,2");
}

TEST_F(LxSaveFile, WriteErrorsAnswerTheSystemText) {
  fs::create_directory(folder / "a folder");
  struct ErrorCase {
    fs::path target;
    std::string text;
  };
  // The answer carries the system's message with its errno as "(os error N)": 2 for a missing
  // parent folder, 21 for a directory as the target.
  const ErrorCase cases[] = {
      {folder / "missing" / "x.csv", "No such file or directory (os error 2)"},
      {folder / "a folder", "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    DialogStandIn dialog([&](const auto&) { return path_choice(c.target); });
    const PageAnswer answer = save(app, make_save_request({bytes_of("x")}));
    EXPECT_FALSE(answer.ok) << c.target;
    EXPECT_EQ(answer.value, c.text) << c.target;
  }
  // Neither failure left anything behind; only the directory made above remains.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"a folder"});
}

TEST_F(LxSaveFile, ReadOnlyTargetAnswersTheSystemTextAndKeepsItsContent) {
  const fs::path target = folder / "locked.csv";
  write_file(target, "the user's data");
  // A privileged user would write past 0444, so the save below runs unprivileged.
  fs::permissions(target, fs::perms(0444));
  // The folder itself is writable to the saving user: only the file's own
  // permission can stop a replacement.
  fs::permissions(folder.path(), fs::perms(0777));

  // The outcome comes back as text from the unprivileged step, which builds its own app rather
  // than using the fixture's.
  const std::string text = run_unprivileged([&] {
    DialogStandIn dialog([&](const auto&) { return path_choice(target); });
    const PageAnswer answer = save(make_app(), make_save_request({bytes_of("new")}));
    return std::string(answer.ok ? "ok:" : "error:") + answer.value.dump();
  });

  // Errno 13 is permission denied. The file keeps its content, and no file was written beside it.
  EXPECT_EQ(text, "error:\"Permission denied (os error 13)\"");
  EXPECT_EQ(read_file(target), "the user's data");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"locked.csv"});
}

TEST_F(LxSaveFile, FailingDialogStepAnswersTheStoppedTaskText) {
  DialogStandIn dialog([](const auto&) -> std::optional<hostkit::DialogChoice> {
    throw std::runtime_error("no display");
  });
  const PageAnswer answer = save(app, make_save_request({bytes_of("x")}));
  EXPECT_FALSE(answer.ok);
  const std::string text = answer.value.get<std::string>();
  // Only the frame of the text is fixed: it starts with "task " and ends with the quoted panic
  // message. What lies between may vary.
  EXPECT_EQ(text.rfind("task ", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(" panicked with message \"no display\"")) << text;
}

TEST_F(LxSaveFile, TwoSavesAtOnceEachGetTheirOwnDialogAndAnswer) {
  // Each dialog stays open until both are open: the saves must not wait for
  // each other.
  std::mutex mutex;
  std::condition_variable both_open;
  int open_dialogs = 0;
  DialogStandIn dialog(
      [&](const hostkit::SaveDialogRequest& request) -> std::optional<hostkit::DialogChoice> {
        // Each call counts itself and waits up to 20 s for the other. If the saves ran one after
        // the other, the first would time out and cancel, and the one.csv checks below would fail.
        std::unique_lock lock(mutex);
        ++open_dialogs;
        both_open.notify_all();
        if (!both_open.wait_for(lock, std::chrono::seconds(20), [&] { return open_dialogs == 2; }))
          return std::nullopt;
        // The suggested name picks the outcome: cancel.txt cancels, and any other name is saved
        // under that name in the folder.
        if (request.suggested_name == "cancel.txt") return std::nullopt;
        return path_choice(folder / request.suggested_name);
      });

  PendingSave first = make_save_request({bytes_of("first")}, {{"x-lx-filename", "one.csv"}});
  PendingSave second = make_save_request({bytes_of("second")}, {{"x-lx-filename", "cancel.txt"}});
  auto first_answer = std::move(first.answer);
  auto second_answer = std::move(second.answer);
  // start_lx_save_file returns before the answer, so both saves are under way before either is
  // awaited.
  host::start_lx_save_file(app, std::move(first.request));
  host::start_lx_save_file(app, std::move(second.request));

  ASSERT_EQ(first_answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(second_answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(first_answer.get().value, true);
  EXPECT_EQ(second_answer.get().value, false);
  EXPECT_EQ(dialog.requests().size(), 2u);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"one.csv"});
  EXPECT_EQ(read_file(folder / "one.csv"), "first");
}

}  // namespace
