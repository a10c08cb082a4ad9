// Times the package's draw() of the three default figures in Node: after a warm-up, the median
// over rounds of the processor time (user + system, which a busy machine's waiting does not
// add to) per call, in microseconds. Prints one JSON object: { plaid, vertical, horizontal }.
// usage: node bench/web/draw_bench.mjs [rounds]
import { draw } from '../../web/index.js';

const rounds = Number(process.argv[2] ?? 15);
const callsPerRound = 100;

function cpuMicroseconds() {
  const { user, system } = process.cpuUsage();
  return user + system;
}

const result = {};
for (const pattern of ['plaid', 'vertical', 'horizontal']) {
  for (let i = 0; i < 50; ++i) draw({ pattern });
  const times = [];
  for (let r = 0; r < rounds; ++r) {
    const start = cpuMicroseconds();
    for (let i = 0; i < callsPerRound; ++i) draw({ pattern });
    times.push((cpuMicroseconds() - start) / callsPerRound);
  }
  times.sort((a, b) => a - b);
  result[pattern] = times[Math.floor(times.length / 2)];
}
console.log(JSON.stringify(result));
