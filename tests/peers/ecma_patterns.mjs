// Runs ECMAScript patterns over texts with Node's own engine (V8) and prints,
// for each pattern and text, the first match and each group's UTF-16 span.
//
// Input (the file named by the first argument): {"patterns": [{"source",
// "flags"}], "texts": [...]}. Output on stdout: one JSON array per pattern,
// holding per text null (no match) or the [start, end] of group 0, 1, ...
// (null for a group that took no part).
import { readFileSync } from 'node:fs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const results = input.patterns.map((p) => {
    const re = new RegExp(p.source, p.flags + 'd');
    return input.texts.map((text) => {
        const m = re.exec(text);
        return m ? m.indices.map((span) => (span ? [span[0], span[1]] : null)) : null;
    });
});
process.stdout.write(JSON.stringify(results));
