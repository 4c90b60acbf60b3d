// TypeScript declarations for the JavaScript side of the Velmora data capture
// module: what require("com.velmora.ti.datacapture.core") returns, its ten
// methods, its properties and the data capture view. Give this file to tsc
// beside the app's sources (README.md, "TypeScript declarations"):
//
//   import core = require("com.velmora.ti.datacapture.core");
//
// Every method forwards to the Java module's method of the same name. The JSON
// texts the methods take and the results and callback values they give are
// the Java module's; the types below are those the library converts: a Java
// String arrives as a string or null, a Java Boolean as a boolean or null, a
// Java double as a number. The JSON texts are declared as strings: the
// library would hand a null on to Java as a null String, which the module's
// methods have no use for. A method called with fewer arguments than declared
// throws a string ("emitFeedback: Invalid number of arguments. Expected 2 but
// got 1"); so does a zoom level that is no number. An exception of the Java
// module arrives as an Error naming the Java class (`JavaError`), its Java
// causes as its `cause` chain. Callbacks are typed by what the demo module
// calls them with; a module of your own declares what its callbacks get in
// `CallbackValueOverrides`. `ti` is ti-host's global, declared at the end.

declare module "com.velmora.ti.datacapture.core" {
  const core: core.VelmoraTitaniumDataCaptureCore;

  namespace core {
    /** The callback of a method whose Java module answers with a text (often JSON). */
    type TextCallback = (result: string) => void;
    /** The callback of `isTorchAvailable`: whether the camera has a torch. */
    type AvailabilityCallback = (available: boolean) => void;

    /**
     * What each method's callback is called with, by method: a text (JSON,
     * as a rule) and, for `isTorchAvailable`, a boolean, as the bundled demo
     * module answers.
     */
    interface DefaultCallbackValues {
      emitFeedback: string;
      getViewPointForFramePoint: string;
      getCurrentCameraState: string;
      isTorchAvailable: boolean;
      createContextFromJson: string;
      updateContextFromJson: string;
      getViewQuadrilateralForFrameQuadrilateral: string;
    }

    /**
     * Empty here: a Java module of your own that calls back with other values
     * (a Map arrives as an object, a Number as a number, see
     * examples/README.md) says so by adding the methods to this interface in
     * the app, which then types those callbacks:
     *
     *   declare module "com.velmora.ti.datacapture.core" {
     *     interface CallbackValueOverrides {
     *       getViewPointForFramePoint: Point;
     *       getCurrentCameraState: "on" | "off";
     *     }
     *   }
     *
     * (in a file of the app's that imports the module; the interface merges
     * into this one, the module's `export =`).
     */
    interface CallbackValueOverrides {}

    /**
     * An exception of the Java module, as JavaScript catches it: the message
     * is the Java exception's toString(); each Java cause is an Error of the
     * same kind as `cause`.
     */
    interface JavaError extends Error {
      /** The Java exception's class, e.g. "java.lang.IllegalStateException". */
      readonly javaClass?: string;
      /** Java's stack trace of it, with its causes (not enumerable). */
      readonly javaStack?: string;
      /** The same text, as Titanium names it. */
      readonly nativeStack?: string;
      /** The Java exception's cause, when it has one. */
      readonly cause?: JavaError;
    }

    /** What the callback of `method` is called with: the app's override, else the default. */
    type CallbackValue<M extends keyof DefaultCallbackValues> =
      M extends keyof CallbackValueOverrides ? CallbackValueOverrides[M] : DefaultCallbackValues[M];

    /** The callback of `method`. */
    type CallbackOf<M extends keyof DefaultCallbackValues> = (result: CallbackValue<M>) => void;

    /** A point in frame or view coordinates, as the JSON texts carry it. */
    interface Point {
      x: number;
      y: number;
    }

    /** Four corners, as `getViewQuadrilateralForFrameQuadrilateral` takes and gives them in JSON. */
    interface Quadrilateral {
      topLeft: Point;
      topRight: Point;
      bottomRight: Point;
      bottomLeft: Point;
    }

    /** The cameras a device may have, as the JSON texts name them. */
    type CameraPosition = "worldFacing" | "userFacing";

    /** One entry of `invocationAPIs`: a factory the runtime offers under a namespace. */
    interface InvocationAPI {
      readonly namespace: string;
      readonly api: string;
    }

    /** The properties a data capture view is created with (Titanium view properties). */
    interface TitaniumDataCaptureViewProperties {
      width?: number | string;
      height?: number | string;
      [name: string]: unknown;
    }

    /**
     * A data capture view, backed by the Java view proxy object. It has no
     * members of its own; indexed elements are kept by the Java object.
     */
    interface TitaniumDataCaptureView {
      [index: number]: unknown;
    }

    /** The view class: `new module.TitaniumDataCaptureView(properties)`. */
    interface TitaniumDataCaptureViewConstructor {
      new (properties?: TitaniumDataCaptureViewProperties): TitaniumDataCaptureView;
      readonly prototype: TitaniumDataCaptureView;
    }

    /** The module object, `VelmoraTitaniumDataCaptureCore`. */
    interface VelmoraTitaniumDataCaptureCore {
      /** The module's version, read from the Java module's getDataCaptureVersion(). */
      readonly dataCaptureVersion: string | null;

      /** Emits feedback (a sound, a vibration) described by `json`; the callback gets Java's answer. */
      emitFeedback(json: string, callback: CallbackOf<"emitFeedback"> | null): void;
      /** The module's defaults, as a JSON text. */
      defaults(): string | null;
      /** Maps a frame point (JSON of a `Point`) to view coordinates; returns the view point's JSON. */
      getViewPointForFramePoint(json: string, callback: CallbackOf<"getViewPointForFramePoint"> | null): string | null;
      /** The state of the camera named in `json` ("on", "off", ...). */
      getCurrentCameraState(json: string, callback: CallbackOf<"getCurrentCameraState"> | null): string | null;
      /** Whether the camera named in `json` has a torch. */
      isTorchAvailable(json: string, callback: CallbackOf<"isTorchAvailable"> | null): boolean | null;
      /** Creates the data capture context from its JSON; the Java module throws when it cannot. */
      createContextFromJson(json: string, callback: CallbackOf<"createContextFromJson"> | null): void;
      /** Updates the data capture context from JSON; the Java module throws when there is none. */
      updateContextFromJson(json: string, callback: CallbackOf<"updateContextFromJson"> | null): void;
      /** Maps a frame quadrilateral (JSON of a `Quadrilateral`) to view coordinates. */
      getViewQuadrilateralForFrameQuadrilateral(json: string, callback: CallbackOf<"getViewQuadrilateralForFrameQuadrilateral"> | null): string | null;
      /** The licence texts of the open source software the module contains. */
      getOpenSourceSoftwareLicenseInfo(): string | null;
      /** The zoom level the camera can do nearest to `level`. */
      selectZoomLevel(level: number): number;

      /** The view class, bound on first read. */
      readonly TitaniumDataCaptureView: TitaniumDataCaptureViewConstructor;
      /**
       * Creates a data capture view. As Titanium's generated factories do, it
       * constructs the view class with its own `arguments` object as the one
       * argument, so the runtime's view constructor receives `[properties]`.
       */
      createTitaniumDataCaptureView(properties?: TitaniumDataCaptureViewProperties): TitaniumDataCaptureView;

      /** The factories the module offers the runtime: `createTitaniumDataCaptureView`. */
      readonly invocationAPIs: readonly InvocationAPI[];
      /** The module object's name for the runtime. */
      readonly apiName: "VelmoraTitaniumDataCaptureCore";
    }
  }

  export = core;
}

/**
 * ti-host's own global (not on a device, where an app runs without it): the
 * arguments after the script on ti-host's command line. An app that runs on
 * a device too checks `typeof ti !== "undefined"` first.
 */
declare var ti: {
  /** The arguments after SCRIPT, as strings. */
  readonly argv: readonly string[];
};
