/*
 * Verifies SLH-DSA-SHA2-128s signatures from the bottom up. H_msg digests R, the public key and
 * the message into 30 bytes that choose 14 FORS leaves, a tree and a leaf, and the FORS signature
 * then yields a FORS public key. Each of the 7 XMSS layers treats the value below it as its
 * message: a WOTS chain walk gives a leaf, the authentication path gives that tree's root, and the
 * top root must equal PK.root. One Address per stage is changed in place as the helpers run.
 */
#include "shell/plugins/updater/slh_dsa.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "shell/plugins/updater/crypto_primitives.hpp"

namespace hostkit {
namespace {

// Parameter set SLH-DSA-SHA2-128s.
constexpr size_t kN = 16;
constexpr unsigned kH = 63;
constexpr unsigned kD = 7;
constexpr unsigned kHp = 9;  // height of one XMSS tree
constexpr unsigned kA = 12;
constexpr unsigned kK = 14;
constexpr unsigned kLgW = 4;
constexpr unsigned kW = 16;
constexpr unsigned kLen1 = 32;
constexpr unsigned kLen2 = 3;
constexpr unsigned kLen = kLen1 + kLen2;
constexpr size_t kM = 30;
// Each of the 14 FORS trees gives one secret value plus 12 path nodes, so 14 * 13 * 16 = 2912
// bytes. Each XMSS layer gives 35 chain values plus 9 path nodes, which is 704 bytes. The total is
// 16 + 2912 + 7 * 704 = 7856.
constexpr size_t kForsSigSize = kK * (kA + 1) * kN;
constexpr size_t kXmssSigSize = (kLen + kHp) * kN;
static_assert(kN + kForsSigSize + kD * kXmssSigSize == kSlhDsaSignatureSize);

using Node = std::array<uint8_t, kN>;

enum AddressType : uint32_t {
  kWotsHash = 0,
  kWotsPk = 1,
  kTree = 2,
  kForsTree = 3,
  kForsRoots = 4,
};

// The 32-byte hash address; only its compressed 22-byte form enters SHA-256.
class Address {
 public:
  void set_layer(uint32_t v) { put32(0, v); }
  void set_tree(uint64_t v) {
    put32(4, 0);
    put32(8, static_cast<uint32_t>(v >> 32));
    put32(12, static_cast<uint32_t>(v));
  }
  // Changing the type zeroes the last three words, so callers that still need the key pair set it
  // again afterwards, as wots_pk_from_sig and fors_pk_from_sig do.
  void set_type_and_clear(AddressType t) {
    put32(16, t);
    std::memset(bytes_.data() + 20, 0, 12);
  }
  void set_key_pair(uint32_t v) { put32(20, v); }
  uint32_t key_pair() const { return get32(20); }
  // Chain and tree height share one word, and so do hash and tree index; which meaning holds
  // depends on the type set last.
  void set_chain(uint32_t v) { put32(24, v); }
  void set_tree_height(uint32_t v) { put32(24, v); }
  void set_hash(uint32_t v) { put32(28, v); }
  void set_tree_index(uint32_t v) { put32(28, v); }
  uint32_t tree_index() const { return get32(28); }

  // Keeps the low byte of the layer, the low 8 bytes of the tree, the low byte of the type and the
  // last 12 bytes: 1 + 8 + 1 + 12 = 22.
  std::array<uint8_t, 22> compressed() const {
    std::array<uint8_t, 22> c{};
    c[0] = bytes_[3];
    std::memcpy(c.data() + 1, bytes_.data() + 8, 8);
    c[9] = bytes_[19];
    std::memcpy(c.data() + 10, bytes_.data() + 20, 12);
    return c;
  }

 private:
  void put32(size_t at, uint32_t v) {
    bytes_[at] = static_cast<uint8_t>(v >> 24);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 16);
    bytes_[at + 2] = static_cast<uint8_t>(v >> 8);
    bytes_[at + 3] = static_cast<uint8_t>(v);
  }
  uint32_t get32(size_t at) const {
    return (uint32_t{bytes_[at]} << 24) | (uint32_t{bytes_[at + 1]} << 16) |
           (uint32_t{bytes_[at + 2]} << 8) | bytes_[at + 3];
  }
  std::array<uint8_t, 32> bytes_{};
};

// F, H and T_l of the SHA2 instantiation for category 1: all three are
// Trunc_n(SHA-256(PK.seed || 0^(64-n) || ADRS^c || input)).
Node tweak_hash(std::span<const uint8_t> seed, const Address& adrs,
                std::span<const uint8_t> input) {
  // The 16-byte seed plus 48 zero bytes fill exactly one 64-byte SHA-256 block.
  static constexpr std::array<uint8_t, 64 - kN> kZeros{};
  Sha256 sha;
  sha.update(seed);
  sha.update(kZeros);
  auto c = adrs.compressed();
  sha.update(c);
  sha.update(input);
  auto digest = sha.finish();
  Node out;
  std::memcpy(out.data(), digest.data(), kN);
  return out;
}

// Both overloads hash left || right (32 bytes); they differ only in which side is a Node.
Node hash_pair(std::span<const uint8_t> seed, const Address& adrs, const Node& left,
               std::span<const uint8_t> right) {
  std::array<uint8_t, 2 * kN> both;
  std::memcpy(both.data(), left.data(), kN);
  std::memcpy(both.data() + kN, right.data(), kN);
  return tweak_hash(seed, adrs, both);
}

Node hash_pair(std::span<const uint8_t> seed, const Address& adrs, std::span<const uint8_t> left,
               const Node& right) {
  std::array<uint8_t, 2 * kN> both;
  std::memcpy(both.data(), left.data(), kN);
  std::memcpy(both.data() + kN, right.data(), kN);
  return tweak_hash(seed, adrs, both);
}

// base_2b of FIPS 205: `count` integers of `bits` bits each, big-endian.
std::vector<uint32_t> base_2b(std::span<const uint8_t> x, unsigned bits, unsigned count) {
  // Needs at least ceil(bits * count / 8) bytes in x; the 21-byte FORS digest holds exactly 14 *
  // 12 = 168 bits. For example, bits 4 over byte 0xAB gives 10, then 11.
  std::vector<uint32_t> out(count);
  size_t in = 0;
  unsigned have = 0;
  uint64_t total = 0;
  for (unsigned i = 0; i < count; ++i) {
    while (have < bits) {
      total = (total << 8) | x[in++];
      have += 8;
    }
    have -= bits;
    out[i] = static_cast<uint32_t>((total >> have) & ((1u << bits) - 1));
  }
  return out;
}

// Climbs an authentication path from `node` at leaf `leaf_index` (the address's
// tree index already names the leaf) up `height` levels.
Node climb(std::span<const uint8_t> seed, Address& adrs, Node node, uint32_t leaf_index,
           std::span<const uint8_t> auth, unsigned height) {
  for (unsigned j = 0; j < height; ++j) {
    adrs.set_tree_height(j + 1);
    auto sibling = auth.subspan(j * kN, kN);
    // Bit j of leaf_index says whether the node is a left (0) or right (1) child. The address's
    // tree index is halved separately because in FORS it also carries the tree's offset. For leaf
    // 5 (binary 101) the index goes 5, 2, 1, 0.
    if (((leaf_index >> j) & 1) == 0) {
      adrs.set_tree_index(adrs.tree_index() / 2);
      node = hash_pair(seed, adrs, node, sibling);
    } else {
      adrs.set_tree_index((adrs.tree_index() - 1) / 2);
      node = hash_pair(seed, adrs, sibling, node);
    }
  }
  return node;
}

Node wots_pk_from_sig(std::span<const uint8_t> sig, const Node& message,
                      std::span<const uint8_t> seed, Address& adrs) {
  auto digits = base_2b(message, kLgW, kLen1);
  uint32_t checksum = 0;
  for (uint32_t d : digits) checksum += kW - 1 - d;
  // The checksum is at most 32 * 15 = 480. Shifting it left by 4 puts its 12 bits at the top of
  // two bytes: 480 = 0x1E0 becomes 0x1E00 and yields the digits 1, 14, 0.
  checksum <<= (8 - ((kLen2 * kLgW) % 8)) % 8;
  std::array<uint8_t, 2> checksum_bytes{static_cast<uint8_t>(checksum >> 8),
                                        static_cast<uint8_t>(checksum)};
  auto checksum_digits = base_2b(checksum_bytes, kLgW, kLen2);
  digits.insert(digits.end(), checksum_digits.begin(), checksum_digits.end());

  std::vector<uint8_t> ends(kLen * kN);
  for (unsigned i = 0; i < kLen; ++i) {
    adrs.set_chain(i);
    Node value;
    std::memcpy(value.data(), sig.data() + i * kN, kN);
    // A signature value sits digits[i] steps up its chain; hashing it on to step 15 reproduces the
    // chain end the public key was built from.
    for (uint32_t j = digits[i]; j < kW - 1; ++j) {
      adrs.set_hash(j);
      value = tweak_hash(seed, adrs, value);
    }
    std::memcpy(ends.data() + i * kN, value.data(), kN);
  }
  Address pk_adrs = adrs;
  pk_adrs.set_type_and_clear(kWotsPk);
  pk_adrs.set_key_pair(adrs.key_pair());
  return tweak_hash(seed, pk_adrs, ends);
}

Node xmss_pk_from_sig(uint32_t leaf, std::span<const uint8_t> sig, const Node& message,
                      std::span<const uint8_t> seed, Address& adrs) {
  adrs.set_type_and_clear(kWotsHash);
  adrs.set_key_pair(leaf);
  // The first 35 * 16 bytes are the WOTS signature and the next 9 * 16 are the authentication
  // path.
  Node node = wots_pk_from_sig(sig.first(kLen * kN), message, seed, adrs);
  adrs.set_type_and_clear(kTree);
  adrs.set_tree_index(leaf);
  return climb(seed, adrs, node, leaf, sig.subspan(kLen * kN, kHp * kN), kHp);
}

Node fors_pk_from_sig(std::span<const uint8_t> sig, std::span<const uint8_t> md,
                      std::span<const uint8_t> seed, Address& adrs) {
  auto indices = base_2b(md, kA, kK);
  std::vector<uint8_t> roots(kK * kN);
  for (unsigned i = 0; i < kK; ++i) {
    auto part = sig.subspan(i * (kA + 1) * kN, (kA + 1) * kN);
    adrs.set_tree_height(0);
    // The leaves of all 14 FORS trees share one numbering: the leaves of tree i start at i * 4096.
    adrs.set_tree_index((i << kA) + indices[i]);
    Node node = tweak_hash(seed, adrs, part.first(kN));
    node = climb(seed, adrs, node, indices[i], part.subspan(kN), kA);
    std::memcpy(roots.data() + i * kN, node.data(), kN);
  }
  Address pk_adrs = adrs;
  pk_adrs.set_type_and_clear(kForsRoots);
  pk_adrs.set_key_pair(adrs.key_pair());
  return tweak_hash(seed, pk_adrs, roots);
}

// H_msg: MGF1-SHA-256(R || PK.seed || SHA-256(R || PK.seed || PK.root || M'), m).
std::array<uint8_t, kM> hash_message(std::span<const uint8_t> r, std::span<const uint8_t> seed,
                                     std::span<const uint8_t> root,
                                     std::span<const uint8_t> message) {
  // These two zero bytes are the prefix of M' for pure mode with an empty context.
  static constexpr std::array<uint8_t, 2> kPureNoContext{0x00, 0x00};
  Sha256 inner;
  inner.update(r);
  inner.update(seed);
  inner.update(root);
  inner.update(kPureNoContext);
  inner.update(message);
  auto inner_digest = inner.finish();

  Sha256 mgf;
  mgf.update(r);
  mgf.update(seed);
  mgf.update(inner_digest);
  // MGF1 counter 0; one 32-byte block covers the 30 bytes needed, so no second block is made.
  static constexpr std::array<uint8_t, 4> kCounterZero{};
  mgf.update(kCounterZero);
  auto block = mgf.finish();
  std::array<uint8_t, kM> out;
  std::memcpy(out.data(), block.data(), kM);  // m = 30 fits one MGF1 block
  return out;
}

}  // namespace

bool slh_dsa_sha2_128s_verify(std::span<const uint8_t> public_key, std::span<const uint8_t> message,
                              std::span<const uint8_t> signature) {
  if (public_key.size() != kSlhDsaPublicKeySize || signature.size() != kSlhDsaSignatureSize)
    return false;
  auto seed = public_key.first(kN);
  auto root = public_key.subspan(kN, kN);
  auto r = signature.first(kN);
  auto fors_sig = signature.subspan(kN, kForsSigSize);
  auto ht_sig = signature.subspan(kN + kForsSigSize);

  auto digest = hash_message(r, seed, root, message);
  // The digest splits into 21 bytes for 14 12-bit FORS indices, 7 for the tree and 2 for the leaf:
  // 21 + 7 + 2 = 30.
  auto md = std::span<const uint8_t>(digest).first((kK * kA + 7) / 8);  // 21 bytes
  auto tree_bytes = std::span<const uint8_t>(digest).subspan(md.size(), (kH - kHp + 7) / 8);  // 7
  auto leaf_bytes = std::span<const uint8_t>(digest).subspan(md.size() + tree_bytes.size(), 2);
  uint64_t tree = 0;
  for (uint8_t b : tree_bytes) tree = (tree << 8) | b;
  // Only the low 54 bits (63 - 9) name the bottom-layer tree; leaf keeps only its low 9 bits.
  tree &= (uint64_t{1} << (kH - kHp)) - 1;
  uint32_t leaf = ((uint32_t{leaf_bytes[0]} << 8) | leaf_bytes[1]) & ((1u << kHp) - 1);

  Address adrs;
  adrs.set_tree(tree);
  adrs.set_type_and_clear(kForsTree);
  adrs.set_key_pair(leaf);
  Node node = fors_pk_from_sig(fors_sig, md, seed, adrs);

  // Hypertree: one XMSS signature per layer, bottom up.
  Address ht;
  for (unsigned layer = 0; layer < kD; ++layer) {
    if (layer > 0) {
      // Moving up a layer, the low 9 bits of the tree number become the leaf and the rest become
      // the next tree; after six shifts the top layer's tree is 0.
      leaf = static_cast<uint32_t>(tree & ((1u << kHp) - 1));
      tree >>= kHp;
    }
    ht.set_layer(layer);
    ht.set_tree(tree);
    // Each layer's root is the message that the next layer up signs, starting from the FORS public
    // key.
    node =
        xmss_pk_from_sig(leaf, ht_sig.subspan(layer * kXmssSigSize, kXmssSigSize), node, seed, ht);
  }
  return std::memcmp(node.data(), root.data(), kN) == 0;
}

}  // namespace hostkit
