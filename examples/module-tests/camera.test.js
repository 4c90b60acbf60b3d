// The tests of a module's JavaScript, run against its Java half by
// `ti-host --test --classpath <the module's classes>`: here the
// asynchronous example module (../async-module), whose answers come later,
// from threads of its own, and the promise wrapper an app would ship with it.
const test = require('node:test');
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const core = require('com.velmora.ti.datacapture.core');

// The wrapper: the module's callbacks as promises.
const camera = {
  version: () => core.dataCaptureVersion,
  state: () => new Promise((resolve) => core.getCurrentCameraState('{}', resolve)),
  frames: (count) => new Promise((resolve) => {
    const frames = [];
    core.emitFeedback(JSON.stringify({ frames: count }), (json) => {
      frames.push(JSON.parse(json).frame);
      if (frames.length === count) resolve(frames);
    });
  }),
};

test('the module is the asynchronous example', () => {
  assert.equal(camera.version(), 'async-1.0');
});

describe('the wrapper', () => {
  it('hands the frames over in the order Java sent them', async () => {
    assert.deepEqual(await camera.frames(3), [1, 2, 3]);
  });

  it('answers the camera state once the executor has', async () => {
    assert.equal(await camera.state(), 'on');
  });
});

test('frames and timers share the loop', async (t) => {
  const seen = [];
  await t.test('a frame arrives while a timer waits', async () => {
    const timer = new Promise((resolve) => setTimeout(() => { seen.push('timer'); resolve(); }, 1));
    const frames = camera.frames(1).then((list) => seen.push('frame ' + list[0]));
    await Promise.all([timer, frames]);
    assert.deepEqual(seen.slice().sort(), ['frame 1', 'timer']);
  });
});
