// gratings/jspsych: a jsPsych 8 plugin whose trial shows one figure of the package, exact on
// the screen, and records a key. Its parameters are the figure's nine texts (as the window's
// fields would hold them), `choices`, `prompt`, `trial_duration` and `response_ends_trial`;
// its data the nine texts, the package's version, the key pressed and the response time.
//
//   import GratingsPlugin from 'gratings/jspsych';
//   jsPsych.run([{ type: GratingsPlugin, pattern: 'plaid', radius: '150', choices: ['f', 'j'] }]);
//
// The figure: the package's draw() on a 500 x 500 canvas, which DevicePixels
// (page/device-pixels.js) keeps a whole square of device pixels per figure pixel at any
// device-pixel ratio; the canvas stands centred on its own line, the prompt below it. Texts
// that do not convert end nothing quietly: the trial throws the package's ConvertError before
// it shows anything. A period of 0 shows the picture as painted until the error, as the
// window does, and the data name the error.
//
// The plugin imports nothing from jsPsych (a page may load jsPsych as a classic script): the
// parameter types are jsPsych 8's ParameterType values, written out below.
import { defaults, draw, version } from './index.js';

// In a browser, the fitting of the canvas to device pixels (a classic script that sets
// window.DevicePixels); Node has no window, and imports the plugin for its info only.
if (typeof window !== 'undefined' && window.DevicePixels === undefined) {
  await import('./page/device-pixels.js');
}

// jsPsych 8's ParameterType (jspsych's enum; its values are fixed since jsPsych 7).
const ParameterType = Object.freeze({ BOOL: 0, STRING: 1, INT: 2, KEYS: 6, HTML_STRING: 8 });

// "insetLow" -> "inset_low": jsPsych names parameters and data in snake case.
const snake = (key) => key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);

// The nine texts: each jsPsych name beside the package's key, in the window's reading order.
const TEXTS = Object.keys(defaults).map((key) => ({ key, name: snake(key) }));

const parameters = {};
for (const { key, name } of TEXTS) {
  parameters[name] = { type: ParameterType.STRING, default: String(defaults[key]) };
}
Object.assign(parameters, {
  choices: { type: ParameterType.KEYS, default: 'ALL_KEYS' },
  prompt: { type: ParameterType.HTML_STRING, default: null },
  trial_duration: { type: ParameterType.INT, default: null },
  response_ends_trial: { type: ParameterType.BOOL, default: true },
});

const data = {};
for (const { name } of TEXTS) data[name] = { type: ParameterType.STRING };
Object.assign(data, {
  gratings_version: { type: ParameterType.STRING },
  figure_error: { type: ParameterType.STRING },
  response: { type: ParameterType.STRING },
  rt: { type: ParameterType.INT },
});

const info = Object.freeze({ name: 'gratings', version, parameters, data });

// The text a parameter's value stands for: a string as it is, a number in decimal (the
// pattern's number as its word, as the package takes it).
function textOf(key, value) {
  if (key === 'pattern' && typeof value === 'number') {
    return ['plaid', 'vertical', 'horizontal'][value] ?? String(value);
  }
  return String(value);
}

export default class GratingsPlugin {
  static info = info;

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  trial(displayElement, trial) {
    const params = {};
    const texts = {};
    for (const { key, name } of TEXTS) {
      params[key] = trial[name];
      texts[name] = textOf(key, trial[name]);
    }
    const figure = draw(params);  // throws ConvertError before anything is shown

    const stimulus = document.createElement('div');
    stimulus.id = 'gratings-stimulus';
    const canvas = document.createElement('canvas');
    canvas.id = 'gratings-figure';
    canvas.width = figure.width;
    canvas.height = figure.height;
    canvas.style.display = 'block';
    canvas.style.margin = '0 auto';
    stimulus.append(canvas);
    displayElement.replaceChildren(stimulus);
    if (trial.prompt !== null) displayElement.insertAdjacentHTML('beforeend', trial.prompt);
    canvas.getContext('2d', { alpha: false })
      .putImageData(new ImageData(figure.data, figure.width, figure.height), 0, 0);
    window.DevicePixels.keepFitted(canvas);

    let response = { key: null, rt: null };
    let listener;
    const endTrial = () => {
      if (listener !== undefined) this.jsPsych.pluginAPI.cancelKeyboardResponse(listener);
      this.jsPsych.pluginAPI.clearAllTimeouts();
      this.jsPsych.finishTrial({
        ...texts,
        gratings_version: version,
        figure_error: figure.error === null ? null : figure.error.name,
        response: response.key,
        rt: response.rt,
      });
    };
    if (trial.choices !== 'NO_KEYS') {
      listener = this.jsPsych.pluginAPI.getKeyboardResponse({
        callback_function: (info) => {
          if (response.key === null) response = { key: info.key, rt: info.rt };
          if (trial.response_ends_trial) endTrial();
        },
        valid_responses: trial.choices,
        rt_method: 'performance',
        persist: !trial.response_ends_trial,
        allow_held_key: false,
      });
    }
    if (trial.trial_duration !== null) {
      this.jsPsych.pluginAPI.setTimeout(endTrial, trial.trial_duration);
    }
  }
}
