// Signatures made by the minisign tool ("ED", legacy "Ed") and by an
// independent SLH-DSA implementation ("SL"), checked by ours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/plugins/updater/base64.hpp"
#include "shell/plugins/updater/minisign.hpp"
#include "shell/plugins/updater/signature_check.hpp"
#include "tests/shell/plugins/updater/test_support.hpp"
#include "tests/support/scratch_files.hpp"

namespace {

using namespace hostkit;
using namespace updater_test;
using test_files::read_file;
using test_files::ScratchFolder;
using test_files::write_file;

constexpr char kRelease[] = "MZ pretend installer bytes \x01\x02\x03";
// The trusted comment is tab-separated fields, and its "version:" field is matched against the
// announced version.
constexpr char kComment[] =
    "timestamp:1760000000\tfile:Lorivex_0.4.0_x64-setup.exe\tversion:v0.4.0";

// Turns a base64 signature text back into the raw lines of the .sig file.
std::string decode_text(const std::string& b64) {
  auto bytes = base64_decode(b64);
  return {bytes->begin(), bytes->end()};
}

// Re-encodes a signature text after changing line `index` of its file.
std::string with_line(const std::string& signature_b64, size_t index, const std::string& line) {
  std::string file = decode_text(signature_b64);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(file.substr(start, end - start));
  lines.at(index) = line;
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return base64_encode(out);
}

class MinisignToolTest : public ::testing::Test {
 protected:
  // The keys and the release file are created once for the whole suite and freed in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    dir_ = new ScratchFolder;
    key_ = new MinisignKey(make_minisign_key(dir_->path(), "release"));
    other_key_ = new MinisignKey(make_minisign_key(dir_->path(), "other"));
    write_file(dir_->path() / "release.exe", kRelease);
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_key_;
    delete dir_;
  }
  static std::filesystem::path release() { return dir_->path() / "release.exe"; }

  static ScratchFolder* dir_;
  static MinisignKey* key_;
  static MinisignKey* other_key_;
};
ScratchFolder* MinisignToolTest::dir_ = nullptr;
MinisignKey* MinisignToolTest::key_ = nullptr;
MinisignKey* MinisignToolTest::other_key_ = nullptr;

TEST_F(MinisignToolTest, AcceptsPrehashedAndLegacySignaturesOverTheRightBytes) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "Ed" : "ED");
    // legacy picks the "Ed" form, which signs the bytes directly, over "ED", which signs a hash of
    // them.
    auto sig = minisign_sign(*key_, release(), kComment, legacy);
    auto decoded = decode_signature(sig);
    ASSERT_TRUE(decoded) << decoded.error_message();
    EXPECT_EQ(decoded->algorithm,
              legacy ? SignatureAlgorithm::kEd25519 : SignatureAlgorithm::kEd25519Prehashed);
    EXPECT_EQ(decoded->trusted_comment, kComment);

    // The last argument requires a signed version, which kComment provides as "version:v0.4.0".
    auto ok = check_update_signature(key_->pubkey_setting, sig, bytes_of(kRelease), "0.4.0", true);
    EXPECT_TRUE(ok) << ok.error_message();

    // One changed byte of the release, and an empty download, fail.
    std::string tampered = kRelease;
    // The lowest bit of the fourth byte is flipped.
    tampered[3] ^= 1;
    for (const auto& data : {tampered, std::string()}) {
      auto bad = check_update_signature(key_->pubkey_setting, sig, bytes_of(data), "0.4.0", false);
      ASSERT_FALSE(bad);
      EXPECT_EQ(bad.error_message(), "The signature verification failed");
    }
  }
}

TEST_F(MinisignToolTest, RefusesAChangedTrustedCommentAndGlobalSignature) {
  auto sig = minisign_sign(*key_, release(), kComment);
  auto changed_comment =
      with_line(sig, 2, std::string("trusted comment: ") + "timestamp:1\tversion:0.4.0");
  auto global = decode_text(sig);
  // The replacement is 64 zero bytes, the length of a real global signature, so decoding succeeds
  // and only verification can fail.
  std::string other_global = base64_encode(std::string(64, '\0'));
  auto changed_global = with_line(sig, 3, other_global);
  // The global signature covers the trusted comment, so changing either one breaks verification.
  for (const auto& bad_sig : {changed_comment, changed_global}) {
    auto result =
        check_update_signature(key_->pubkey_setting, bad_sig, bytes_of(kRelease), "0.4.0", false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error_message(), "The signature verification failed");
  }
}

TEST_F(MinisignToolTest, RefusesASignatureOfAnotherKey) {
  auto sig = minisign_sign(*other_key_, release(), kComment);
  auto result =
      check_update_signature(key_->pubkey_setting, sig, bytes_of(kRelease), "0.4.0", false);
  ASSERT_FALSE(result);
  // A key id mismatch is reported apart from a failed verification.
  EXPECT_EQ(result.error_message(),
            "The signature was created with a different key than the one provided");
}

TEST_F(MinisignToolTest, BindsTheSignedVersion) {
  struct Case {
    const char* comment;
    const char* announced;
    bool require;
    const char* error;  // nullptr: passes
  };
  const Case cases[] = {
      {"timestamp:1\tfile:x.exe\tversion:v0.4.0", "0.4.0", false, nullptr},
      {"timestamp:1\tversion:vv0.4.0+build.1", "v0.4.0+build.1", true, nullptr},
      {"timestamp:1\tfile:x.exe", "0.4.0", false, nullptr},
      {"timestamp:1\tversion:0.4.1", "0.4.0", false,
       "The update was signed for version 0.4.1 but the update endpoint announced version 0.4.0. "
       "The endpoint response may have been tampered with to force installing a different "
       "release."},
      {"version:0.4.0+a", "0.4.0+b", false,
       "The update was signed for version 0.4.0+a but the update endpoint announced version "
       "0.4.0+b. The endpoint response may have been tampered with to force installing a "
       "different release."},
      // Not semantic versions: compared byte for byte, untrimmed.
      {"version:nightly", "nightly", false, nullptr},
      {"version:vnightly", "nightly", false,
       "The update was signed for version vnightly but the update endpoint announced version "
       "nightly. The endpoint response may have been tampered with to force installing a "
       "different release."},
      {"timestamp:1", "0.4.0", true,
       "The update signature does not specify the version it was signed for, which "
       "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
       "`requireSignedVersion`."},
      // Only a field that begins with "version:" counts.
      {"timestamp:1\tmyversion:0.9.9", "0.4.0", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    auto sig = minisign_sign(*key_, release(), c.comment);
    auto result = check_update_signature(key_->pubkey_setting, sig, bytes_of(kRelease), c.announced,
                                         c.require);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error_message(), c.error);
    } else {
      EXPECT_TRUE(result) << result.error_message();
    }
  }
}

TEST_F(MinisignToolTest, ReportsMalformedSignatureTexts) {
  auto sig = minisign_sign(*key_, release(), kComment);
  std::string record = decode_text(sig).substr(0);
  // An "ED" record of 42 bytes is too short, while the 74-byte record with an unknown "XX" tag
  // reaches the algorithm check.
  auto short_record = base64_encode(std::string("ED") + std::string(40, 'x'));
  auto unknown_tag = base64_encode(std::string("XX") + std::string(72, 'x'));
  struct Case {
    std::string signature;
    std::string error;
  };
  const Case cases[] = {
      {"!!!!", "Invalid symbol 33, offset 0."},
      {"QUJD", "Invalid encoding in minisign data"},  // "ABC": one line only
      {base64_encode(std::string("\xff\xfe\n")),
       "The signature " + base64_encode(std::string("\xff\xfe\n")) +
           " could not be decoded, please check if it is a valid base64 string. The signature "
           "must be the contents of the `.sig` file generated by the Hostkit bundler, as a "
           "string."},
      {with_line(sig, 1, short_record), "Invalid encoding in minisign data"},
      {with_line(sig, 1, unknown_tag),
       "This signature algorithm is not supported by this implementation"},
      {with_line(sig, 2, "trusted: no prefix"), "Invalid encoding in minisign data"},
      {with_line(sig, 3, base64_encode(std::string(63, 'g'))), "Invalid encoding in minisign data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature.substr(0, 40));
    auto result = check_update_signature(key_->pubkey_setting, c.signature, bytes_of(kRelease),
                                         "0.4.0", false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error_message(), c.error);
  }
}

TEST(MinisignPublicKey, DecodesTagsAndRefusesMalformedKeys) {
  // A public key record is a 2-byte tag, an 8-byte key id and a 32-byte key, 42 bytes in all, and
  // the key file here uses "\r\n" line ends.
  std::string record = std::string("ED") + std::string(8, '\x11') + std::string(32, '\x22');
  auto file = [](const std::string& rec) {
    return base64_encode("untrusted comment: minisign public key 1111111111111111\r\n" +
                         base64_encode(rec) + "\r\n");
  };
  auto key = decode_public_key(file(record));
  ASSERT_TRUE(key) << key.error_message();
  EXPECT_FALSE(key->slh_dsa);
  EXPECT_EQ(key->key_id[0], 0x11);

  EXPECT_EQ(decode_public_key(file("SL" + record.substr(2)))->slh_dsa, true);
  EXPECT_EQ(decode_public_key(file("Xy" + record.substr(2))).error_message(),
            "This signature algorithm is not supported by this implementation");
  // Cutting the record to 41 bytes is refused, and "abc" fails at base64 because its length is not
  // a multiple of four.
  EXPECT_EQ(decode_public_key(file(record.substr(0, 41))).error_message(),
            "Invalid encoding in minisign data");
  EXPECT_EQ(decode_public_key("abc").error_message(), "Invalid input length.");
}

// "SL": signatures from @noble/post-quantum (see node/sl_sign.mjs).
class SlhDsaOracleTest : public ::testing::Test {
 protected:
  // The Node script runs once for the suite and writes sl.pub and sl.sig beside the release. Each
  // argument is shell-quoted because the comment holds tabs and paths may hold spaces.
  static void SetUpTestSuite() {
    dir_ = new ScratchFolder;
    write_file(dir_->path() / "release.exe", kRelease);
    auto node_dir = source_dir() / "node";
    run("node " + shell_quote((node_dir / "sl_sign.mjs").string()) + " " +
        shell_quote((dir_->path() / "release.exe").string()) + " " + shell_quote(kComment) + " " +
        shell_quote((dir_->path() / "sl").string()));
    pub_ = new std::string(read_file(dir_->path() / "sl.pub"));
    sig_ = new std::string(read_file(dir_->path() / "sl.sig"));
  }
  static void TearDownTestSuite() {
    delete pub_;
    delete sig_;
    delete dir_;
  }
  static ScratchFolder* dir_;
  static std::string* pub_;
  static std::string* sig_;
};
ScratchFolder* SlhDsaOracleTest::dir_ = nullptr;
std::string* SlhDsaOracleTest::pub_ = nullptr;
std::string* SlhDsaOracleTest::sig_ = nullptr;

TEST_F(SlhDsaOracleTest, VerifiesAnIndependentSignature) {
  // An empty signature would make every test below pass or fail for the wrong reason.
  ASSERT_FALSE(sig_->empty());
  auto result = check_update_signature(*pub_, *sig_, bytes_of(kRelease), "0.4.0", true);
  EXPECT_TRUE(result) << result.error_message();
}

TEST_F(SlhDsaOracleTest, RefusesTamperedReleaseCommentOrSignature) {
  std::string tampered = kRelease;
  // The top bit of the last byte is flipped.
  tampered.back() ^= 0x80;
  auto changed_comment = with_line(*sig_, 2, "trusted comment: timestamp:1\tversion:0.4.0");
  std::string file = decode_text(*sig_);
  // Flip one bit inside the signature record (past tag and key id).
  size_t line_start = file.find('\n') + 1;
  std::string record_b64 = file.substr(line_start, file.find('\n', line_start) - line_start);
  auto record = base64_decode(record_b64);
  (*record)[5000] ^= 0x01;
  auto flipped = with_line(*sig_, 1, base64_encode(record->data(), record->size()));

  struct Case {
    std::string signature;
    std::string data;
  };
  for (const auto& c :
       {Case{*sig_, tampered}, Case{changed_comment, kRelease}, Case{flipped, kRelease}}) {
    auto result = check_update_signature(*pub_, c.signature, bytes_of(c.data), "0.4.0", false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error_message(), "The signature verification failed");
  }
}

TEST_F(SlhDsaOracleTest, PairsAlgorithmsOfKeyAndSignature) {
  ScratchFolder dir;
  auto ed_key = make_minisign_key(dir.path(), "ed");
  write_file(dir.path() / "r", kRelease);
  auto ed_sig = minisign_sign(ed_key, dir.path() / "r", kComment);
  // A signature of one algorithm with a key of the other is refused before any verification, in
  // both directions.
  EXPECT_EQ(
      check_update_signature(*pub_, ed_sig, bytes_of(kRelease), "0.4.0", false).error_message(),
      "Unexpected signature algorithm");
  EXPECT_EQ(check_update_signature(ed_key.pubkey_setting, *sig_, bytes_of(kRelease), "0.4.0", false)
                .error_message(),
            "Unexpected signature algorithm");
}

TEST(Base64, RoundTripsAndRefusesNonCanonicalText) {
  // Lengths 0 to 6 cover every padding case.
  for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    auto decoded = base64_decode(base64_encode(text));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text);
  }
  struct Case {
    const char* text;
    const char* error;
  };
  for (const auto& c :
       {Case{"Zm9v\n", "Invalid symbol 10, offset 4."}, Case{"Zm9", "Invalid input length."},
        Case{"Zh==", "Invalid last symbol 104, offset 1."},
        Case{"Zg=a", "Invalid symbol 97, offset 3."}}) {
    EXPECT_EQ(base64_decode(c.text).error_message(), c.error) << c.text;
  }
}

}  // namespace
