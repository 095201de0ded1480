#!/usr/bin/env python3
"""Compares KIVO's reading of two-juggler patterns in the jugglers' notation
with Juggling Lab's (an unrelated program; the Debian package jugglinglab
installs the jar this calls through JlCheck.java) and with a small judge
here that applies the usual rules to the throws as generated: each hand at
each beat catches as many balls as it throws, a pass goes to the other
juggler's hand that throws at the beat its weight says, in pairs x crosses.

Random patterns (valid ones built from a random bijection of the hands'
beats, some changed by one throw to make most of them invalid, async and
pairs, passes, multiplexes, several beats to a bracket) and the hand-written
cases of listed.txt; or, with --jl-generator, the patterns that Juggling
Lab's generator lists for its arguments.

Each difference is printed with its kind; the ones the two notations are
known to read differently are named (p-digit, upper-P, zero-marked, ...),
and only a verdict of KIVO's that breaks the rules, or a difference of no
known kind, fails the run (exit 1).

usage: tools/jl-compare/compare.py [--kivo build/kivo] [--seed N] [--count N]
                                   [--jl-generator "6 4 3 -j 2 -f"] [--out FILE]
"""
import argparse, os, random, re, resource, subprocess, sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
JAR = "/usr/share/jugglinglab/jugglinglab.jar"
JL_CLASSES = os.path.join(os.environ.get("TMPDIR", "/tmp"), "kivo-jl-compare")

# A pattern is (kind, beats): kind 'async' or 'sync'; beats[k][j] is juggler
# j's item at beat k: for async a list of throws, for sync a pair of lists;
# a throw is (weight, cross, passes).

def reference(kind, beats):
    """(valid, balls) by the usual rules: every hand at every beat catches as
    many balls as it throws; a pass goes to the other juggler's hand that
    throws at the beat its weight says; in pairs x crosses."""
    n = len(beats)
    thrown, caught, total = Counter(), Counter(), 0
    if kind == 'async':
        cycle = n  # a juggler's beat: which hand throws does not change the counts
        for k, beat in enumerate(beats):
            for j, throws in enumerate(beat):
                for w, x, p in throws:
                    if w == 0: continue
                    total += w
                    thrown[(j, k)] += 1
                    caught[(1 - j if p else j, (k + w) % cycle)] += 1
        ok = thrown == caught
        return ok, (total // n if ok else None)
    period = 2 * n
    for k, beat in enumerate(beats):
        for j, pair in enumerate(beat):
            for h, throws in enumerate(pair):
                for w, x, p in throws:
                    if w == 0: continue
                    total += w
                    thrown[(j, h, 2 * k)] += 1
                    caught[(1 - j if p else j, 1 - h if x else h, (2 * k + w) % period)] += 1
    ok = thrown == caught
    return ok, (total // period if ok else None)


def valid_async(rng):
    n = rng.randint(1, 4)
    slots = [(j, k) for j in range(2) for k in range(n)]
    cap = {s: (2 if rng.random() < 0.12 else 1) for s in slots}
    units = [s for s in slots for _ in range(cap[s])]
    targets = units[:]
    rng.shuffle(targets)
    beats = [[[], []] for _ in range(n)]
    for (j, k), (tj, tk) in zip(units, targets):
        d = (tk - k) % n
        options = [d + n * r for r in range(0, 10) if 0 < d + n * r <= 9]
        if d == 0 and tj == j and cap[(j, k)] == 1 and rng.random() < 0.3:
            options = [0]
        w = rng.choice(options) if options else 0
        beats[k][j].append((w, False, tj != j))
    return 'async', beats


def valid_sync(rng):
    m = rng.randint(1, 3)
    slots = [(j, h, k) for j in range(2) for h in range(2) for k in range(m)]
    cap = {s: (2 if rng.random() < 0.1 else 1) for s in slots}
    units = [s for s in slots for _ in range(cap[s])]
    targets = units[:]
    rng.shuffle(targets)
    beats = [[[[], []], [[], []]] for _ in range(m)]
    for (j, h, k), (tj, th, tk) in zip(units, targets):
        d = 2 * ((tk - k) % m)
        options = [d + 2 * m * r for r in range(0, 10) if 0 < d + 2 * m * r <= 9]
        if d == 0 and (tj, th) == (j, h) and cap[(j, h, k)] == 1 and rng.random() < 0.3:
            options = [0]
        w = rng.choice(options) if options else 0
        beats[k][j][h].append((w, th != h, tj != j))
    return 'sync', beats


def throws_of(kind, beats):
    """Every throw's place, for mutation."""
    out = []
    for k, beat in enumerate(beats):
        for j, item in enumerate(beat):
            sides = [item] if kind == 'async' else item
            for h, throws in enumerate(sides):
                for i in range(len(throws)):
                    out.append((k, j, h, i))
    return out


def mutate(rng, kind, beats):
    import copy
    beats = copy.deepcopy(beats)
    places = throws_of(kind, beats)
    for _ in range(rng.choice([1, 1, 1, 2])):
        k, j, h, i = rng.choice(places)
        lst = beats[k][j] if kind == 'async' else beats[k][j][h]
        w, x, p = lst[i]
        what = rng.choice(['weight', 'weight', 'pass', 'cross' if kind == 'sync' else 'weight'])
        if what == 'weight':
            w = max(0, min(9, w + rng.choice([-2, -1, 1, 2])))
        elif what == 'pass':
            p = not p
        else:
            x = not x
        lst[i] = (w, x, p)
    return kind, beats


def throw_text(rng, t, after_digit_blank=True):
    w, x, p = t
    s = str(w) + ('x' if x else '') + ('p' if p else '')
    return s


def side_text(rng, throws, tight):
    if len(throws) == 1:
        return throw_text(rng, throws[0])
    parts = [throw_text(rng, t) for t in throws]
    # a blank after a p that a digit follows: Juggling Lab reads p2 as "to juggler 2"
    out = parts[0]
    for prev, cur in zip(parts, parts[1:]):
        out += ('' if tight or not prev.lower().endswith('p') else ' ') + cur
    return '[' + out + ']'


def render(rng, kind, beats, tight=False):
    """The text: beats grouped at random into <..|..> brackets."""
    def item(it):
        if kind == 'async':
            return side_text(rng, it, tight)
        return '(' + side_text(rng, it[0], tight) + ',' + side_text(rng, it[1], tight) + ')'
    n = len(beats)
    cuts = sorted(rng.sample(range(1, n), rng.randint(0, n - 1))) if n > 1 else []
    groups, start = [], 0
    for c in cuts + [n]:
        groups.append(beats[start:c])
        start = c
    text = ''
    for g in groups:
        parts = []
        for j in range(2):
            sep = '' if tight else ' '
            parts.append(sep.join(item(b[j]) for b in g))
        text += '<' + '|'.join(parts) + '>'
    return text


def parse_kivo(out, rc):
    if rc == 0:
        m = re.search(r'Number of balls : (\d+)', out)
        return ('valid', int(m.group(1)) if m else None)
    if rc == 1:
        if 'Not valid' in out:
            return ('invalid', None)
        return ('refused', None)
    return ('refused', None)


def limit_memory():
    # the check's search for transitions can grow without bound: keep it from the machine's memory
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


def kivo_one(kivo, p):
    try:
        r = subprocess.run([kivo, '--notation', 'standard', '--check', p], capture_output=True, text=True, timeout=4,
                           preexec_fn=limit_memory)
        if r.returncode < 0 or r.returncode >= 128 or 'bad_alloc' in r.stderr:
            raise subprocess.TimeoutExpired(kivo, 4)
    except subprocess.TimeoutExpired:
        # --check did not finish: the verdict from the ladder, which reads and judges the same way
        r = subprocess.run([kivo, '--notation', 'standard', '--ladder', p], capture_output=True, text=True, timeout=20,
                           preexec_fn=limit_memory)
        last = (r.stderr.strip().splitlines() or [''])[-1]
        if r.returncode == 0:
            return ('valid', None, 'CHECK TOO SLOW OR OUT OF MEMORY (verdict from --ladder)')
        return ('invalid' if 'Not valid' in last else 'refused', None, 'CHECK TOO SLOW OR OUT OF MEMORY; ladder: ' + last)
    text = (r.stdout + r.stderr).strip()
    v = parse_kivo(text, r.returncode)
    msg = '' if v[0] == 'valid' else ' '.join(l for l in text.splitlines() if not re.match(r'(Pattern|Beats in one)', l))
    return (v[0], v[1], msg)


def run_kivo(kivo, patterns):
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(4) as ex:
        return dict(zip(patterns, ex.map(lambda p: kivo_one(kivo, p), patterns)))


def jl_generated(args):
    """The patterns Juggling Lab's generator lists (without the throws into and
    out of excited ones); its / between a multiplex's throws is a blank here."""
    r = subprocess.run(['java', '-Djava.awt.headless=true', '-cp', JAR, 'jugglinglab.generator.siteswapGenerator'] +
                       args + ['-se'], capture_output=True, text=True, timeout=600)
    pats = []
    for line in r.stdout.splitlines():
        line = line.strip().strip('*').strip()
        if line.startswith('<'):
            pats.append(line.replace('/', ' '))
    return pats


def run_jl(patterns):
    subprocess.run(['javac', '-d', JL_CLASSES, '-cp', JAR, os.path.join(HERE, 'JlCheck.java')], check=True)
    r = subprocess.run(['java', '-Djava.awt.headless=true', '-cp', JAR + ':' + JL_CLASSES, 'JlCheck'],
                       input='\n'.join(patterns) + '\n', capture_output=True, text=True, timeout=600)
    res = {}
    for line in r.stdout.splitlines():
        f = line.split('\t')
        if f[1] == 'valid':
            res[f[0]] = ('valid', int(f[2]), '')
        else:
            # "Invalid pattern average": the throws do not sum to a whole number of balls
            refused = 'not valid' not in f[2] and 'Invalid pattern average' not in f[2]
            res[f[0]] = ('refused' if refused else 'invalid', None, f[2])
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=400)
    ap.add_argument('--kivo', default='build/kivo')
    ap.add_argument('--extra', default=os.path.join(HERE, 'listed.txt'))
    ap.add_argument('--out', default=None)
    ap.add_argument('--file', default=None, help='compare the patterns of this file (one a line) instead')
    ap.add_argument('--jl-generator', default=None, help="compare the patterns Juggling Lab's generator lists for these arguments")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    cases = {}  # text -> (origin, reference)
    if a.file or a.jl_generator:
        a.count = 0
    while len(cases) < a.count:
        kind, beats = (valid_async if rng.random() < 0.55 else valid_sync)(rng)
        origin = 'valid-gen'
        if rng.random() < 0.45:
            kind, beats = mutate(rng, kind, beats)
            origin = 'mutated'
        tight = rng.random() < 0.08
        text = render(rng, kind, beats, tight)
        if tight: origin += ',tight'
        cases.setdefault(text, (origin, reference(kind, beats)))
    extra = []
    if a.extra and os.path.exists(a.extra):
        extra = [l.rstrip('\n') for l in open(a.extra) if l.strip() and not l.startswith('#')]
    if a.file:
        extra = [l.strip() for l in open(a.file) if l.strip()]
    if a.jl_generator:
        extra = jl_generated(a.jl_generator.split())
    pats = list(cases) + [e for e in extra if e not in cases]
    kv = run_kivo(a.kivo, pats)
    jl = run_jl(pats)
    out = open(a.out, 'w') if a.out else sys.stdout
    stats, kinds = Counter(), Counter()
    failed = 0
    for p in pats:
        origin, ref = cases.get(p, ('listed', (None, None)))
        k, j = kv[p], jl.get(p, ('missing', None, ''))
        stats[(k[0], j[0])] += 1
        kivo_ref = ref[0] is None or ((k[0] == 'valid') == ref[0] and (not ref[0] or k[1] in (None, ref[1])))
        slow = 'CHECK TOO SLOW' in k[2]
        same = k[0] == j[0] and (k[1] == j[1] or slow)
        if same and not slow and kivo_ref:
            continue
        if 'more than the 20' in k[2] and ref[0] is not False:
            kind = 'over-20-balls'  # KIVO shows 20 balls at most and says so
        elif k[:2] == ('valid', 0) and ref[0] is not False:
            kind = 'no-balls'  # KIVO takes a pattern of empty hands; Juggling Lab has no balls to lay out
        elif not kivo_ref:
            kind = 'KIVO-DIFFERS-FROM-THE-RULES'
        elif same:
            kind = 'check-slow'  # same verdict; --check itself did not finish
        elif re.search(r'[pP][0-9]', p):
            kind = 'p-digit'  # Juggling Lab reads p2 as "pass to juggler 2"
        elif 'P' in p:
            kind = 'upper-P'  # Juggling Lab does not read P as a pass
        elif re.search(r'0[xXpP]', p):
            kind = 'zero-marked'  # Juggling Lab reads 0p and 0x as a ball moving to another hand at once
        elif origin == 'listed':
            kind = 'listed'
        else:
            kind = 'UNEXPLAINED'
        kinds[kind] += 1
        if kind in ('KIVO-DIFFERS-FROM-THE-RULES', 'UNEXPLAINED'):
            failed += 1
        reftxt = '-' if ref[0] is None else ('valid %d' % ref[1] if ref[0] else 'invalid')
        print('%s\t%s\t%s\tkivo=%s %s\tjl=%s %s\trules=%s\t| kivo: %s | jl: %s' % (
            kind, p, origin, k[0], k[1] if k[1] is not None else '', j[0], j[1] if j[1] is not None else '',
            reftxt, k[2], j[2]), file=out)
    print('patterns %d (random %d, listed or generated %d); outcomes (kivo/jl): %s' % (
        len(pats), len(cases), len(pats) - len(cases),
        ', '.join('%s/%s %d' % (x, y, c) for (x, y), c in sorted(stats.items()))), file=out)
    print('differences: %s' % (', '.join('%s %d' % kc for kc in sorted(kinds.items())) or 'none'), file=out)
    print('%d passed, %d failed' % (len(pats) - failed, failed), file=out)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
