// Produces the expected results of the URL parser tests from Node's URL,
// an independent implementation of the URL Standard.
//
//   node tests/util/url_oracle.mjs               rewrites url_cases.json here
//   node tests/util/url_oracle.mjs --out FILE    writes FILE instead
//
// Each case: input (and base), then either "failure": true or the href and
// the components. Where Node departs from the current URL Standard, the
// entry of `standardOverrides` replaces Node's answer and says why.

import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const inputs = [
  // schemes
  'LORIVEX:Open', 'lorivex:Open', 'LoRiVeX:open?x=1#f', 'lorivex://open/path', 'lorivex:',
  'HTTP://EXAMPLE.COM/', 'HtTpS://Example.com:443/a', 'a+b-c.d:rest', 'a1:x', '1a:x', '+a:x',
  'ab*c:x', ':nothing', '', '   ', 'no-scheme', '//host/only', '/path/only', '?q', '#f',
  'javascript:alert(1)', 'mailto:Someone@Example.com', 'data:text/plain,Hello%20World',
  'blob:https://example.com/uuid', 'urn:isbn:0451450523', 'about:blank',
  // quotes, backslashes, spaces, controls
  'lorivex:a"b', 'lorivex:a\\b', 'lorivex:open?q="x"', 'lorivex:open#"frag"',
  'lorivex://h/a"b\\c', 'http://h/a"b', 'http://h/a\\b\\..\\c', 'http://h\\a\\b',
  'lorivex:a b', 'lorivex:a b?x', 'lorivex:a b#x', 'lorivex:a  ', 'lorivex:a ?q', 'lorivex:a #x',
  'sc:a  #x',
  'http://h/a b?c d#e f', 'http://h/?a\'b', 'lorivex://h/?a\'b', 'http://h/#a`b<c>',
  '  http://h/  ', '\u0000\u001fhttp://h/\u0001', 'ht\ttp://h/', 'http://h/a\nb\rc',
  'http://e\txample.com/', 'lorivex:x\u0001y\u007fz', 'lorivex:\u00e9', 'http://h/\u00e9?\u00e9#\u00e9',
  'http://h/{}^|`', 'http://h/?{}^|`', 'http://h/#{}^|`', 'lorivex://h/{}^|`',
  'http://h/%', 'http://h/%zz', 'http://h/%41%2f', 'http://h/?%zz%', 'lorivex:%zz%41',
  // userinfo
  'http://user:pass@h/', 'http://us er:pa ss@h/', 'http://u@p@h/', 'http://:@h/', 'http://u:@h/',
  'http://:p@h/', 'http://@h/', 'http://u:p:q@h/', 'http://a%40b@h/', 'http://u\u00e9@h/',
  'http://u;=[]@h/', 'http://@/', 'http://u@/', 'lorivex://u:p@h/', 'http://u:p@h:8080/x',
  // domains and IDN
  'http://EXAMPLE.com./', 'http://ex%41mple.com/', 'http://ex%2Emple.com/', 'http://a..b/',
  'http://\u00e9xample.com/', 'http://B\u00dcCHER.de/', 'http://xn--bcher-kva.de/',
  'http://XN--BCHER-KVA.de/', 'http://xn--a.com/', 'http://\u0661.\u0662/', 'http://fa\u00df.de/',
  'http://\u03c2.com/', 'http://\u00ad/', 'http://a\u00adb/', 'http://\uff21\uff22.com/',
  'http://\u2167/', 'http://-x-.com/', 'http://a_b.com/', 'http://%e4%bd%a0%e5%a5%bd.cn/',
  'http://%ff/', 'http://ex%00ample.com/', 'http://a%25b/', 'http://a b/', 'http://a<b/',
  'http://a^b/', 'http://a|b/', 'http://a%7Cb/', 'http://a\u007fb/', 'http://\u65e5\u672c.jp/',
  'http://\ud83d\ude00.com/', 'http://a.\u3002b/', 'http://xn--/', 'http://xn--ls8h.la/',
  // IPv4
  'http://192.168.0.1/', 'http://0x7f.1/', 'http://0X7F.0.0.1/', 'http://017700000001/',
  'http://0177.0.0.1/', 'http://2130706433/', 'http://4294967295/', 'http://4294967296/',
  'http://1.2.3.256/', 'http://256.1.1.1/', 'http://1.2.3.4.5/', 'http://1.2.3.4./',
  'http://1.2.3.4../', 'http://0x/', 'http://0x.0x.0/', 'http://1.0xffffff/', 'http://1.0x1000000/',
  'http://09/', 'http://0.09/', 'http://08.1/', 'http://1.2.3.09/', 'http://foo.09/',
  'http://foo.1/', 'http://foo.0x/', 'http://1.2.3.4.foo/', 'http://999999999999999999999/',
  'http://0xffffffff/', 'http://0xfffffffff/', 'http://%30x7f.1/', 'http://\uff10\uff58\uff17f.1/',
  'lorivex://1.2.3/', 'lorivex://0x7f.1/',
  // IPv6
  'http://[::1]/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[1:0:0:2:0:0:0:3]/', 'http://[1:0:0:0:2:0:0:3]/',
  'http://[::]/', 'http://[1::]/', 'http://[::ffff:192.168.0.1]/', 'http://[::127.0.0.1]/',
  'http://[1:2:3:4:5:6:7:8]/', 'http://[1:2:3:4:5:6:7:8:9]/', 'http://[1::2::3]/', 'http://[:1]/',
  'http://[1:]/', 'http://[ABCD:EF01::]/', 'http://[0001:0002::]/', 'http://[12345::]/',
  'http://[::1.2.3]/', 'http://[::1.2.3.4.5]/', 'http://[::01.2.3.4]/', 'http://[::1.2.3.256]/',
  'http://[1:2:3:4:5:6:1.2.3.4]/', 'http://[1:2:3:4:5:6:7:1.2.3.4]/', 'http://[::1]:8080/',
  'http://[::1', 'http://[::1]x/', 'http://[%3A%3A1]/', 'http://[::1%25eth0]/', 'lorivex://[::1]/',
  'lorivex://[::1/', 'http://[0:0:1:0:0:1:0:0]/',
  // ports
  'http://h:80/', 'https://h:443/', 'https://h:80/', 'ws://h:80/', 'wss://h:443/', 'ftp://h:21/',
  'http://h:0/', 'http://h:65535/', 'http://h:65536/', 'http://h:00080/', 'http://h:/',
  'http://h:8a/', 'http://h:-1/', 'lorivex://h:80/', 'file://h:80/', 'http://:80/',
  'http://h:99999999999999999999/',
  // paths
  'http://h/a/./b/../c', 'http://h/a/b/..', 'http://h/a/b/.', 'http://h/..', 'http://h/../../x',
  'http://h/a/%2e/b', 'http://h/a/%2E%2e/b', 'http://h/a/.%2e', 'http://h/a/..%2f', 'http://h/a/...',
  'http://h', 'http://h?x', 'http://h#x', 'lorivex://h', 'lorivex://h/a/../../b', 'lorivex:/a/../b',
  'lorivex:/.//a', 'lorivex:////a', 'lorivex:/..//a', 'web+demo:/a/./b', 'lorivex://h/a/%2e%2E/b',
  'http://h/a//b', 'http://h/a?b/../c', 'http://h/a#b/../c',
  // queries and fragments
  'http://h/?a=1&b=2', 'http://h/? #', 'http://h/??##', 'http://h/?#', 'lorivex:x?a b#c d',
  'http://h/?\u00e9', 'http://h/#\u00e9 x', 'http://h/?q#f#g', 'http://h/?"<>',
  // file URLs
  'file:///C:/Windows/System32', 'file:///c|/x', 'file://C:/x', 'file:C:/x', 'file:/C:/x',
  'file:///C:/../x', 'file:///C:/a/../../..', 'file:///C|', 'FILE:///tmp/a%20b', 'file://localhost/tmp',
  'file://LOCALHOST/tmp', 'file://server/share/f', 'file:', 'file:tmp', 'file:///', 'file:/',
  'file://', 'file:////server/share', 'file:\\\\server\\share', 'file:///tmp/%E5%88%86.csv',
  'file:///a/b/../../C:/x', 'file:///C:x', 'file:///ab:/x', 'file:..', 'file://h:1/x',
  'file://[::1]/x', 'file://1.2.3.4/x', 'file://0x7f.1/', 'file://%41/x', 'file:///tmp?q#f',
  'file:///C%3A/x', 'file:///%2e%2e/x',
  // opaque hosts and odd characters
  'sc://\u00f1/', 'sc://%zz/', 'sc://%/', 'sc://a\u0000b/', 'sc://a b/', 'sc://@/', 'sc://:/',
  'sc://:12/', 'sc://[v1.x]/', 'sc://a%20b/', 'sc://ex%41mple/', 'sc://EXAMPLE/', 'sc://a<b/',
  'sc://a{b}/', 'sc://h/\u0000', 'http://h/\u0000x', 'http://!$&\'()*+,-.;=_`{}~/',
  'http://[www.example.com]/', 'http://0..0x300/', 'http://[v1.x]/', 'http://a.b.c.xn--pokxncvks/',
  'http://example.com\u3002/', 'http://\u200d.com/', 'http://a\u200cb.com/', 'http://%ef%bc%85/',
  'http://h:8080\\x', 'lorivex:/\\x', 'lorivex://a\\b/c', 'http:/h/x', 'http:h/x', 'http:\\\\h\\x',
  'https:///h/x', 'ws:h', 'wss://h:443?x', 'ftp://u@h:21/', 'http://h/a/b/c/../../../..//x',
  'LORIVEX://Board/%7e?%7e#%7e', 'lorivex:Open/../x', 'lorivex:?x', 'lorivex:#x', 'a:\t\n b',
];

// Relative references against a base, to exercise the relative states.
const relative = [
  ['../x', 'http://h/a/b/c'], ['?q', 'http://h/a?old#f'], ['#f', 'http://h/a?q'],
  ['//other/p', 'https://h/'], ['/abs', 'lorivex://h/a/b'], ['x', 'lorivex:Open'],
  ['#frag', 'lorivex:Open'], ['C|/x', 'file:///D:/y/z'], ['/x', 'file:///D:/y/z'],
  ['..', 'file:///C:/'], ['\\\\h\\p', 'http://a/b'], ['', 'http://h/a?b#c'],
  ['https:rel', 'https://h/a/b'], ['https:rel', 'http://h/a/b'], ['//h2', 'file:///x'],
  ['./a/../b', 'lorivex://h/x/y'], ['?', 'lorivex:Open?x#y'], ['file:x', 'file:///C:/a/b'],
  ['/C:/x', 'file:///D:/y'], ['x', 'file://host/a/b'], ['http:', 'http://h/a?b'],
  ['x:', 'http://h/'], ['\\x', 'lorivex://h/a'], ['..\\x', 'http://h/a/b/c'], ['%2e%2E/x', 'http://h/a/b'],
];

// Node departs from the current URL Standard here; our parser follows the
// standard.
const spaceBeforeTail =
  'a space that ends an opaque path right before "?" or "#" is percent-encoded ' +
  '(URL Standard, opaque path state); Node 20 keeps it raw';
const caretInPath = '"^" belongs to the path percent-encode set; Node 20 leaves it raw';
const standardOverrides = {
  'lorivex:a ?q': { href: 'lorivex:a%20?q', pathname: 'a%20', note: spaceBeforeTail },
  'lorivex:a #x': { href: 'lorivex:a%20#x', pathname: 'a%20', note: spaceBeforeTail },
  'sc:a  #x': { href: 'sc:a %20#x', pathname: 'a %20', note: spaceBeforeTail },
  'http://h/{}^|`': {
    href: 'http://h/%7B%7D%5E|%60', pathname: '/%7B%7D%5E|%60', note: caretInPath,
  },
  'lorivex://h/{}^|`': {
    href: 'lorivex://h/%7B%7D%5E|%60', pathname: '/%7B%7D%5E|%60', note: caretInPath,
  },
  'http://\u0661.\u0662/': {
    failure: true,
    note: 'UTS 46 CheckBidi: a label that starts with an Arabic-Indic digit (bidi class AN) ' +
      'breaks rule 1 of RFC 5893; Node accepts it',
  },
};

function describe(input, base) {
  let url;
  try {
    url = base === undefined ? new URL(input) : new URL(input, base);
  } catch {
    return { input, ...(base === undefined ? {} : { base }), failure: true };
  }
  return {
    input,
    ...(base === undefined ? {} : { base }),
    href: url.href,
    protocol: url.protocol,
    username: url.username,
    password: url.password,
    host: url.host,
    hostname: url.hostname,
    port: url.port,
    pathname: url.pathname,
    search: url.search,
    hash: url.hash,
  };
}

const key = (c) => (c.base === undefined ? c.input : `${c.input} @ ${c.base}`);
const cases = [
  ...inputs.map((i) => describe(i)),
  ...relative.map(([i, b]) => describe(i, b)),
].map((c) => {
  const fix = standardOverrides[key(c)];
  if (!fix) return c;
  if (fix.failure) return { input: c.input, ...(c.base === undefined ? {} : { base: c.base }), ...fix };
  return { ...c, ...fix };
});

const outIndex = process.argv.indexOf('--out');
const out =
  outIndex > 0
    ? process.argv[outIndex + 1]
    : join(dirname(fileURLToPath(import.meta.url)), 'url_cases.json');
writeFileSync(out, JSON.stringify(cases, null, 1) + '\n');
console.log(`${cases.length} cases -> ${out}`);
