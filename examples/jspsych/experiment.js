// One jsPsych trial: the figure from the gratings package as the stimulus, on a canvas, and
// the key pressed (F or J) as the response. At the end the data are shown on the page as JSON.
import {draw} from './node_modules/gratings/index.js';

import {figure} from './figure.js';

const picture = draw(figure);
if (picture.error !== null) throw new Error(picture.error.message);

// Paints the figure, exact on the screen: DevicePixels (the package folder's
// page/device-pixels.js) makes each figure pixel a whole square of device pixels, and keeps
// it so while the page moves the canvas (its fonts load, the window is resized).
function showFigure(canvas) {
  canvas.getContext('2d').putImageData(
      new ImageData(picture.data, picture.width, picture.height), 0, 0);
  window.DevicePixels.keepFitted(canvas);
}

const jsPsych = initJsPsych({
  on_finish: () => jsPsych.data.displayData('json'),
});

jsPsych.run([{
  type: jsPsychCanvasKeyboardResponse,
  canvas_size: [picture.height, picture.width],
  stimulus: showFigure,
  choices: ['f', 'j'],
  prompt: '<p>Does the inset disk look darker (F) or lighter (J) than its surround?</p>',
  data: {figure},
}]);
