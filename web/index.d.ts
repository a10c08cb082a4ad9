// Type declarations of the package gratings (index.js).

/** A pattern: its word, or its number in the window's pattern group (0 plaid, 1 vertical, 2 horizontal). */
export type Pattern = 'plaid' | 'vertical' | 'horizontal' | 0 | 1 | 2;

/**
 * A figure's parameters; a missing key takes the window's default (see `defaults`). A number
 * must be a whole number in -2147483648 to 2147483647 (RangeError otherwise); a string is the
 * text a window field would hold ("150", "$FF", "0x10", " -20"), converted as the window
 * converts it (ConvertError otherwise). An unknown key or another type is a TypeError.
 */
export interface Params {
  /** A word other than plaid, vertical, horizontal is a ConvertError. */
  pattern?: Pattern | string;
  /** Grey level of the inset grating's troughs. */
  insetLow?: number | string;
  /** Grey level of the inset grating's crests. */
  insetHigh?: number | string;
  /** Grey level of the surround grating's troughs. */
  surroundLow?: number | string;
  /** Grey level of the surround grating's crests. */
  surroundHigh?: number | string;
  /** Period of the inset grating, in pixels (0 stops the drawing with an error). */
  insetPeriod?: number | string;
  /** Period of the surround grating, in pixels (0 stops the drawing with an error). */
  surroundPeriod?: number | string;
  /** Radius of the inset disk, in pixels. */
  radius?: number | string;
  /** Grey level painted over the whole picture first. */
  background?: number | string;
}

/** The error that stopped the drawing, as the window's error box shows it. */
export interface DrawingError {
  name: 'EInvalidOp' | 'EZeroDivide';
  message: string;
}

/** A drawn figure: usable as `new ImageData(result.data, result.width, result.height)`. */
export interface Drawn {
  width: 500;
  height: 500;
  /** 500 x 500 RGBA pixels, rows top to bottom, alpha 255; the partial picture after an error. */
  data: Uint8ClampedArray;
  error: DrawingError | null;
  /**
   * True when a level lies within the sine's last bit of a rounding boundary at a phase the
   * sine tables do not cover (a period beyond 1,000,000 with levels far outside 0-255): another
   * processor may draw that level one step apart. False for every other figure.
   */
  sineUncertain: boolean;
}

/** What selfTest() found. */
export interface SelfTestResult {
  /** How many reference figures were drawn. */
  figures: number;
  /** The names of those whose BMP file or error differs from the reference unit's. */
  differ: string[];
  /** True when every figure agrees. */
  ok: boolean;
}

/** The reference figures drawn here and held against the reference unit's digests. */
export function selfTest(): Promise<SelfTestResult>;

export interface FileOptions {
  /** On a drawing error, return the partial picture's file instead of throwing FigureError. */
  keepPartial?: boolean;
}

export interface DrawOptions {
  /**
   * A Uint8ClampedArray of 1,000,000 bytes (an ImageData's `data`, say) to paint into instead of
   * a new array; it is then the result's `data`. A TypeError for another type, a RangeError for
   * another length; left as it was when the parameters do not convert.
   */
  out?: Uint8ClampedArray;
}

/** The figure's 500 x 500 RGBA pixels, exactly as the window paints them. */
export function draw(params?: Params, options?: DrawOptions): Drawn;
/** The 750,054-byte BMP file gratings-render writes for the same texts. */
export function bmp(params?: Params, options?: FileOptions): Uint8Array;
/** A PNG file with gratings-render's pixels and texts (Software, gratings-parameters). */
export function png(params?: Params, options?: FileOptions): Uint8Array;

/** The window's initial values. */
export const defaults: Readonly<{
  pattern: 'plaid' | 'vertical' | 'horizontal';
  insetLow: number;
  insetHigh: number;
  surroundLow: number;
  surroundHigh: number;
  insetPeriod: number;
  surroundPeriod: number;
  radius: number;
  background: number;
}>;

/** The program's version, as `gratings-render --version` prints it. */
export const version: string;

/** A text that does not convert; `message` is the window's message. */
export class ConvertError extends Error {
  name: 'ConvertError';
  /** The key of the parameter whose text did not convert; undefined from convert(). */
  parameter: keyof Params | undefined;
}

/**
 * A number field's text converted as the window converts it ("12", " -3", "$FF", "0x10"): its
 * 32-bit value; a ConvertError with the window's message when it does not convert.
 */
export function convert(text: string): number;

/** The drawing stopped (a period of 0); thrown by bmp() and png() unless keepPartial is set. */
export class FigureError extends Error {
  name: 'EInvalidOp' | 'EZeroDivide';
  /** The file (BMP or PNG, as asked) of the picture as painted until the error. */
  picture: Uint8Array;
}
