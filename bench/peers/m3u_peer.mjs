// Parses an M3U playlist with m3u-parser-generator; prints the job line that scripts/bench reads.
import { readFileSync } from 'node:fs';
import { M3uParser } from 'm3u-parser-generator';

const file = process.argv[2];
const start = performance.now();
const text = readFileSync(file, 'utf8');
const read = performance.now();
const playlist = new M3uParser().parse(text);
const done = performance.now();
console.log(JSON.stringify({ job: 'm3u-parser-generator', file, count: playlist.medias.length,
                             read_ms: read - start, work_ms: done - read }));
