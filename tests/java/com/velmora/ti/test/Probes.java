package com.velmora.ti.test;

/** Strings made and inspected on the Java side, independent of the runtime. */
public final class Probes {
  private Probes() {}

  /** The UTF-16 code units of {@code s}, as "len:hash" with the units in hex for short ones. */
  public static String units(String s) {
    if (s == null) return "null";
    StringBuilder out = new StringBuilder();
    out.append(s.length()).append(':').append(s.hashCode());
    if (s.length() <= 32) {
      for (int i = 0; i < s.length(); i++) out.append(' ').append(Integer.toHexString(s.charAt(i)));
    }
    return out.toString();
  }

  public static String fromUnits(int[] units) {
    char[] chars = new char[units.length];
    for (int i = 0; i < units.length; i++) chars[i] = (char) units[i];
    return new String(chars);
  }

  public static String echo(String s) {
    return s;
  }

  public static void fail(String message) {
    throw new IllegalStateException(message);
  }

  public static Throwable unthrown(String message) {
    return new UnsupportedOperationException(message);
  }

  /** An object whose only face is its toString(). */
  public static Object plain(final String text) {
    return new Object() {
      @Override
      public String toString() {
        return text;
      }
    };
  }

  private static java.util.concurrent.ConcurrentHashMap<Object, Object> churning;

  /** A concurrent map that a daemon thread keeps updating, as its contract allows. */
  private static synchronized java.util.Map<Object, Object> churningMap() {
    if (churning == null) {
      churning = new java.util.concurrent.ConcurrentHashMap<>();
      final java.util.concurrent.ConcurrentHashMap<Object, Object> map = churning;
      Thread writer = new Thread(() -> {
        for (long i = 0; ; i++) {
          map.put("k" + (i % 64), Long.valueOf(i));
          map.remove("k" + ((i * 7) % 64));
        }
      }, "map writer");
      writer.setDaemon(true);
      writer.start();
    }
    return churning;
  }

  /** A map of two entries whose size() answers `size`. */
  private static java.util.Map<Object, Object> sizedMap(final int size) {
    final java.util.Map<Object, Object> entries = new java.util.TreeMap<>();
    entries.put("a", "1");
    entries.put("b", "2");
    return new java.util.AbstractMap<Object, Object>() {
      @Override
      public java.util.Set<java.util.Map.Entry<Object, Object>> entrySet() {
        return entries.entrySet();
      }

      @Override
      public int size() {
        return size;
      }
    };
  }

  /** Java values of each kind the runtime converts to JavaScript. */
  public static Object sample(String kind) {
    switch (kind) {
      case "boolean": return Boolean.TRUE;
      case "integer": return Integer.valueOf(7);
      case "long": return Long.valueOf(-9007199254740993L);
      case "double": return Double.valueOf(2.5);
      case "string": return "h\u00e9\ud83d\ude00";
      case "array": return new Object[] {"a", Integer.valueOf(1), null, new Object[] {Boolean.FALSE}};
      case "strings": return new String[] {"x", "y"};
      case "map": {
        java.util.Map<Object, Object> map = new java.util.TreeMap<>();
        map.put("k", "v");
        map.put("n", new Object[] {Double.valueOf(1.5)});
        return map;
      }
      case "plain": return plain("plain text");
      // Maps whose size() is wrong: what iterating them yields is what counts.
      case "map overstating its size": return sizedMap(5);
      case "map understating its size": return sizedMap(1);
      case "map with the largest size": return sizedMap(Integer.MAX_VALUE);
      case "map with a negative size": return sizedMap(-1);
      case "map with the most negative size": return sizedMap(Integer.MIN_VALUE);
      case "concurrent map": return churningMap();
      case "throwing": return throwingToString();
      case "cyclic": {
        Object[] cycle = new Object[1];
        cycle[0] = cycle;
        return cycle;
      }
      case "shared": {
        Object[] part = new Object[] {"x"};
        java.util.Map<Object, Object> map = new java.util.TreeMap<>();
        map.put("a", part);
        map.put("b", part);
        return new Object[] {part, part, map, map};
      }
      case "levels40": return sharedLevels(40);
      case "levels65": return sharedLevels(65);
      default: throw new IllegalArgumentException(kind);
    }
  }

  /** `levels` arrays, each holding the next one twice: 2^levels paths, `levels` objects. */
  public static Object[] sharedLevels(int levels) {
    Object[] level = new Object[0];
    for (int i = 1; i < levels; i++) level = new Object[] {level, level};
    return level;
  }

  /**
   * "containers=<n> height=<h>": how many distinct arrays and maps a value
   * holds (each object counted once, however often it is reached) and how
   * deeply they nest.
   */
  public static String census(Object value) {
    java.util.Map<Object, Integer> heights = new java.util.IdentityHashMap<>();
    int height = height(value, heights);
    return "containers=" + heights.size() + " height=" + height;
  }

  private static int height(Object value, java.util.Map<Object, Integer> heights) {
    if (!(value instanceof Object[]) && !(value instanceof java.util.Map)) return 0;
    Integer known = heights.get(value);
    if (known != null) return known;
    int highest = 0;
    Iterable<?> parts = value instanceof Object[]
        ? java.util.Arrays.asList((Object[]) value)
        : ((java.util.Map<?, ?>) value).values();
    for (Object part : parts) highest = Math.max(highest, height(part, heights));
    heights.put(value, highest + 1);
    return highest + 1;
  }

  /** Whether `a` and `b` are one and the same object. */
  public static boolean same(Object a, Object b) {
    return a == b;
  }

  public static Object throwingToString() {
    return new Object() {
      @Override
      public String toString() {
        throw new IllegalArgumentException("no text");
      }
    };
  }
}
