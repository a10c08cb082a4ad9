// Type declarations of gratings/jspsych (jspsych.js): a jsPsych 8 plugin showing one figure.

/** A parameter's or a datum's description in a jsPsych plugin's info (jsPsych's ParameterType values). */
export interface GratingsParameterInfo {
  type: number;
  default?: unknown;
}

/** The trial's parameters, as a jsPsych timeline gives them to the plugin. */
export interface GratingsTrial {
  /** 'plaid', 'vertical' or 'horizontal'; the nine texts are what the window's fields would hold. */
  pattern: string;
  inset_low: string;
  inset_high: string;
  surround_low: string;
  surround_high: string;
  inset_period: string;
  surround_period: string;
  radius: string;
  background: string;
  /** The keys that answer: 'ALL_KEYS', 'NO_KEYS' or a list of keys. */
  choices: string | string[];
  /** HTML shown below the figure, or null. */
  prompt: string | null;
  /** Milliseconds until the trial ends without an answer, or null to wait. */
  trial_duration: number | null;
  /** Whether the first answer ends the trial. */
  response_ends_trial: boolean;
}

/** What the trial records. */
export interface GratingsTrialData {
  pattern: string;
  inset_low: string;
  inset_high: string;
  surround_low: string;
  surround_high: string;
  inset_period: string;
  surround_period: string;
  radius: string;
  background: string;
  /** The package's version (the program's). */
  gratings_version: string;
  /** 'EZeroDivide' or 'EInvalidOp' when a period of 0 stopped the drawing, else null. */
  figure_error: 'EZeroDivide' | 'EInvalidOp' | null;
  /** The key pressed, or null. */
  response: string | null;
  /** Milliseconds from the figure shown to the key, or null. */
  rt: number | null;
}

/** The plugin: `{ type: GratingsPlugin, pattern: 'plaid', radius: '150', choices: ['f', 'j'] }`. */
export default class GratingsPlugin {
  static info: {
    name: 'gratings';
    version: string;
    parameters: Record<keyof GratingsTrial, GratingsParameterInfo>;
    data: Record<keyof GratingsTrialData, GratingsParameterInfo>;
  };
  constructor(jsPsych: unknown);
  trial(display_element: HTMLElement, trial: GratingsTrial): void;
}
