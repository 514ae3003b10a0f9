// Independent "SL" signer for the updater tests: makes an SLH-DSA-SHA2-128s
// key and a minisign-format signature with @noble/post-quantum.
//
//   node sl_sign.mjs <file> <trusted comment> <out prefix>
//
// Writes <prefix>.pub (base64 of the public-key file) and <prefix>.sig
// (base64 of the signature file). The signed message is
// BLAKE2b-512(file) || trusted comment.
import { createHash, randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { slh_dsa_sha2_128s } from '@noble/post-quantum/slh-dsa.js';

const [file, trustedComment, prefix] = process.argv.slice(2);
const data = readFileSync(file);
const keyId = randomBytes(8);
const keyIdHex = Buffer.from(keyId).reverse().toString('hex').toUpperCase();
const { publicKey, secretKey } = slh_dsa_sha2_128s.keygen(randomBytes(48));

const hash = createHash('blake2b512').update(data).digest();
const message = Buffer.concat([hash, Buffer.from(trustedComment, 'utf8')]);
const signature = slh_dsa_sha2_128s.sign(message, secretKey);
if (signature.length !== 7856) throw new Error(`unexpected signature size ${signature.length}`);

const tag = Buffer.from('SL', 'ascii');
const pubFile =
  `untrusted comment: minisign public key ${keyIdHex}\n` +
  Buffer.concat([tag, keyId, Buffer.from(publicKey)]).toString('base64') + '\n';
const sigFile =
  'untrusted comment: signature from an SLH-DSA secret key\n' +
  Buffer.concat([tag, keyId, Buffer.from(signature)]).toString('base64') + '\n' +
  `trusted comment: ${trustedComment}\n`;
writeFileSync(`${prefix}.pub`, Buffer.from(pubFile).toString('base64'));
writeFileSync(`${prefix}.sig`, Buffer.from(sigFile).toString('base64'));
