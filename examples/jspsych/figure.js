// The trial's stimulus: the figure's texts, as the window's fields would hold them. The
// experiment draws it, records it with the response, and the browser test checks the figure
// shown against gratings-render's file for the same texts.
export const figure = Object.freeze({
  pattern: 'plaid',
  insetPeriod: '6',
  surroundPeriod: '32',
  radius: '150',
});
