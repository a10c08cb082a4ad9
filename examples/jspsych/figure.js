// The trial's stimulus: the figure's texts, as the window's fields would hold them, under the
// plugin's parameter names. The browser test checks the figure shown against gratings-render's
// file for the same texts, and the data recorded against these texts.
export const figure = Object.freeze({
  pattern: 'plaid',
  inset_period: '6',
  surround_period: '32',
  radius: '150',
});
