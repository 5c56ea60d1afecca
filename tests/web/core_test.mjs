// The web page's calculation module under node, used as the page uses it:
//   node tests/web/core_test.mjs build/wasm/web_build/release/vadevuz_core.js build/wasm/app/vadevuz-calc.js
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { test } from 'node:test';

const [corePath, calcPath] = process.argv.slice(2).map((path) => resolve(path));
const createVadevuzCore = createRequire(import.meta.url)(corePath);
const core = await createVadevuzCore({
  wasmBinary: readFileSync(corePath.replace(/\.js$/, '.wasm')),
});

function calculate(fields, callbacks = {}) {
  const seen = { fields: [], progress: [] };
  const out = core.calculate(fields, {
    onFields(f) { seen.fields.push(f); callbacks.onFields?.(f); },
    onProgress(text) { seen.progress.push({ text, at: performance.now() }); },
  });
  return { out, seen };
}

test('the separator follows the desktop rule', () => {
  const rows = [
    [',', ','], ['.', '.'], ["'", "'"], ['', '.'], [',,', '.'], ['\u066B', '.'], ['\u00B7', '.'],
    ['7', '.'], ['+', '.'], ['-', '.'], [' ', '.'], ['E', '.'], ['e', '.'], ['$', '.'],
    ['\t', '.'], ['\x7F', '.'],
  ];
  for (const [text, separator] of rows) {
    assert.equal(core.setDecimalSeparator(text), separator, JSON.stringify(text));
  }
  core.setDecimalSeparator(',');
  assert.equal(calculate({ q: '0,5', k: '1', result: '', resultVisible: true }).out.result,
               'S(k)= 4');
  core.setDecimalSeparator('.');
  assert.equal(calculate({ q: '0.75', k: '0', result: '', resultVisible: true }).out.result,
               'S(k)= 4');
  assert.match(calculate({ q: '0,75', k: '0', result: '', resultVisible: true }).out.error,
               /^'\u20680,75\u2069' is not a valid floating point value\.$/);
});

test('results with their description', () => {
  core.setDecimalSeparator(',');
  const rows = [
    ['0,5', '3', 'S(k)= 52', 'Valore esatto della serie: 52\nCifre corrette della somma: 12'],
    ['-0,5', '3', 'S(k)= -0,14815',
     'Valore esatto della serie: -0,148148148148148\nCifre corrette della somma: 10'],
    ['0,9', '10', 'S(k)= 2,27019812693222E17',
     'Valore esatto della serie: 2,27019812693222E17\nCifre corrette della somma: 15'],
    ['-0,99999', '4', 'S(k)= 184596,7434',
     'Valore esatto della serie: -2,50003750028126E-6\n' +
     'Nessuna cifra corretta: gli arrotondamenti dominano la somma'],
  ];
  for (const [q, k, result, description] of rows) {
    const { out, seen } = calculate({ q, k, result: 'S(k)= 1', resultVisible: true });
    assert.deepEqual(out, { q, k, result, resultVisible: true, description, error: '' }, q);
    assert.deepEqual(seen.fields, [{ q, k, result: 'S(k)= 1', resultVisible: true }], q);
  }
});

test('substitutes hide the result, which comes back with its next text', () => {
  const rows = [
    // separator, q, k, the fields after the substitutes, the result
    ['.', '', '', '0.001', '0', 'S(k)= 1.001'],
    [',', '', '', '0,001', '0', 'S(k)= 1,001'],
    [',', '0', '2', '0,001', '2', 'S(k)= 1,00401'],
    [',', '1', '0', '0,5', '0', 'S(k)= 2'],
    [',', '7', '', '0,5', '0', 'S(k)= 2'],
    [',', '-1', '1', '-0,5', '1', 'S(k)= 0,44444'],
    [',', '0,5', '-3', '0,5', '0', 'S(k)= 2'],
    [',', '0,5', '15', '0,5', '10', 'S(k)= 408990252'],
  ];
  for (const [separator, q, k, qAfter, kAfter, result] of rows) {
    core.setDecimalSeparator(separator);
    const { out, seen } = calculate({ q, k, result: 'S(k)= 3', resultVisible: true });
    const name = `${separator} ${q} ${k}`;
    assert.deepEqual(seen.fields, [{ q: qAfter, k: kAfter, result: 'S(k)= 3',
                                     resultVisible: false }], name);
    assert.equal(out.result, result, name);
    assert.equal(out.resultVisible, true, name);
    assert.equal(out.error, '', name);
  }
  // No substitute: a hidden result field also waits for its next text; a shown one stays.
  core.setDecimalSeparator(',');
  for (const resultVisible of [false, true]) {
    const { out, seen } = calculate({ q: '0,5', k: '1', result: 'S(k)= 3', resultVisible });
    assert.equal(seen.fields[0].resultVisible, resultVisible);
    assert.equal(out.resultVisible, true);
  }
});

test('a text that cannot be read leaves the fields as the command left them', () => {
  core.setDecimalSeparator(',');
  const rows = [
    [{ q: 'abc', k: '1', result: 'S(k)= 4', resultVisible: true },
     { q: 'abc', k: '1', result: 'S(k)= 4', resultVisible: true },
     "'\u2068abc\u2069' is not a valid floating point value."],
    [{ q: '0,5', k: '1,5', result: 'S(k)= 4', resultVisible: false },
     { q: '0,5', k: '1,5', result: 'S(k)= 4', resultVisible: false },
     "'\u20681,5\u2069' is not a valid integer value."],
    // the substitute for q is written (and hides the result) before k fails
    [{ q: '', k: 'x', result: 'S(k)= 4', resultVisible: true },
     { q: '0,001', k: 'x', result: 'S(k)= 4', resultVisible: false },
     "'\u2068x\u2069' is not a valid integer value."],
    // not strings: read as empty fields
    [{ q: 5, k: null, result: undefined, resultVisible: true },
     { q: '0,001', k: '0', result: 'S(k)= 1,001', resultVisible: true }, ''],
    [undefined, { q: '0,001', k: '0', result: 'S(k)= 1,001', resultVisible: true }, ''],
    ['0,5', { q: '0,001', k: '0', result: 'S(k)= 1,001', resultVisible: true }, ''],
  ];
  for (const [fields, after, error] of rows) {
    const { out, seen } = calculate(fields);
    assert.deepEqual(out, { ...after, description: out.description, error },
                     JSON.stringify(fields));
    if (error) {
      assert.equal(out.description, '');
      assert.deepEqual(seen.fields, []);
    }
  }
});

test('a long sum reports its progress, then its result', () => {
  core.setDecimalSeparator(',');
  let summing = 0;
  const { out, seen } = calculate(
    { q: '0,999999', k: '10', result: '', resultVisible: true },
    { onFields() { summing = performance.now(); } });
  const summed = performance.now() - summing;
  const progress = seen.progress;
  assert.ok(progress.length >= 2, `${progress.length} progress texts`);
  assert.ok(progress[0].at - summing >= 200, `first after ${progress[0].at - summing} ms`);
  let percent = 0;
  progress.forEach(({ text, at }) => {
    const m = /^Calcolo in corso\.\.\. (\d{1,2})%$/.exec(text) ??
              /^(\d{1,2})%, ancora (\d+ s|\d+ min)$/.exec(text);
    assert.ok(m, text);
    assert.ok(Number(m[1]) >= percent, `${text} after ${percent}%`);
    percent = Number(m[1]);
    // the time left only from a second on
    if (text.includes('ancora')) assert.ok(at - summing >= 1000, `${text} at ${at - summing}`);
  });
  // At most one text every 100 ms after the first: counted over the whole sum, since a callback
  // may start late after the module read its clock (a loaded machine, node's collector).
  assert.ok(progress.length <= 1 + (summed - 200) / 100,
            `${progress.length} progress texts in ${summed} ms`);
  // the same result as the command line program of the same build
  const line = execFileSync('node', [calcPath, '--separator=,', '0,999999', '10'],
                            { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  assert.ok(line.endsWith(`\n${out.result}\n`), `${line} against ${out.result}`);
  assert.equal(out.resultVisible, true);
  assert.match(out.description, /^Valore esatto della serie: .*\nCifre corrette della somma: \d+$/);
});

test('the interruption text', () => {
  assert.equal(core.interruptedText, 'Calcolo interrotto');
});

test('the callbacks may be left out, or be no functions', () => {
  core.setDecimalSeparator(',');
  for (const callbacks of [[], [undefined], [null], [{}], [{ onFields: 1, onProgress: 'x' }]]) {
    const out = core.calculate({ q: '0,5', k: '3', result: '', resultVisible: true }, ...callbacks);
    assert.equal(out.result, 'S(k)= 52', JSON.stringify(callbacks));
  }
});

test('the path of the last result: none without one, the command line\'s rows with one', () => {
  core.setDecimalSeparator('.');
  calculate({ q: 'abc', k: '1', result: '', resultVisible: true });
  assert.equal(core.pathOfLastResult(), null, 'after an error');
  for (const [q, k] of [['-0.99999', '4'], ['0.5', '0']]) {
    calculate({ q, k, result: '', resultVisible: true });
    const path = core.pathOfLastResult();
    const lines = execFileSync('node', [calcPath, '--path', q, k], { encoding: 'utf8' })
      .trimEnd().split('\n').slice(1, -1).map((line) => line.split('\t'));
    assert.deepEqual(
      path.rows.map(({ cells, sumBits, exactBits }) => [cells[0], sumBits, exactBits, cells[3], cells[4]]),
      lines, `${q} ${k}`);
    assert.equal(path.plot.lines.length, k === '0' ? 1 : 2, `${q} ${k}: the lines of the plot`);
    assert.ok(path.plot.lines.every((line) => /^(-?\d+\.\d,-?\d+\.\d ?)*$/.test(line.points)),
              `${q} ${k}: the points`);
  }
  calculate({ q: '0.5', k: '', result: '', resultVisible: true });
  assert.notEqual(core.pathOfLastResult(), null, 'beside a result after substitutes');
  calculate({ q: '0.5', k: 'x', result: '', resultVisible: true });
  assert.equal(core.pathOfLastResult(), null, 'the next calculation\'s error forgets the path');
});
