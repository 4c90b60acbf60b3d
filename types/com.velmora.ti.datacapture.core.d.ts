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
// module arrives as an Error naming the Java class.

declare module "com.velmora.ti.datacapture.core" {
  const core: core.VelmoraTitaniumDataCaptureCore;

  namespace core {
    /** The callback of a method whose Java module answers with a text (often JSON). */
    type TextCallback = (result: string) => void;
    /** The callback of `isTorchAvailable`: whether the camera has a torch. */
    type AvailabilityCallback = (available: boolean) => void;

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
      emitFeedback(json: string, callback: TextCallback | null): void;
      /** The module's defaults, as a JSON text. */
      defaults(): string | null;
      /** Maps a frame point (JSON of a `Point`) to view coordinates; returns the view point's JSON. */
      getViewPointForFramePoint(json: string, callback: TextCallback | null): string | null;
      /** The state of the camera named in `json` ("on", "off", ...). */
      getCurrentCameraState(json: string, callback: TextCallback | null): string | null;
      /** Whether the camera named in `json` has a torch. */
      isTorchAvailable(json: string, callback: AvailabilityCallback | null): boolean | null;
      /** Creates the data capture context from its JSON; the Java module throws when it cannot. */
      createContextFromJson(json: string, callback: TextCallback | null): void;
      /** Updates the data capture context from JSON; the Java module throws when there is none. */
      updateContextFromJson(json: string, callback: TextCallback | null): void;
      /** Maps a frame quadrilateral (JSON of a `Quadrilateral`) to view coordinates. */
      getViewQuadrilateralForFrameQuadrilateral(json: string, callback: TextCallback | null): string | null;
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
