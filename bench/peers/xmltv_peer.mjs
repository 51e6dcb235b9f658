// Parses an XMLTV guide with @iptv/xmltv; prints the job line that scripts/bench reads.
import { readFileSync } from 'node:fs';
import { parseXmltv } from '@iptv/xmltv';

const file = process.argv[2];
const start = performance.now();
const text = readFileSync(file, 'utf8');
const read = performance.now();
const guide = parseXmltv(text);
const done = performance.now();
console.log(JSON.stringify({ job: '@iptv/xmltv', file, count: (guide.programmes || []).length,
                             read_ms: read - start, work_ms: done - read }));
