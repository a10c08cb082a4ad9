// One jsPsych trial: the figure from the gratings package's own plugin (gratings/jspsych), exact
// on the screen and centred, and the key pressed (F or J) as the response. The data (the
// figure's nine texts, the package's version, the key and the response time) are shown on the
// page as JSON at the end.
import GratingsPlugin from './node_modules/gratings/jspsych.js';

import {figure} from './figure.js';

const jsPsych = initJsPsych({
  on_finish: () => jsPsych.data.displayData('json'),
});

jsPsych.run([{
  type: GratingsPlugin,
  ...figure,
  choices: ['f', 'j'],
  prompt: '<p>Does the inset disk look darker (F) or lighter (J) than its surround?</p>',
}]);
