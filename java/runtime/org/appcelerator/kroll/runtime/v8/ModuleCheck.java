package org.appcelerator.kroll.runtime.v8;

import java.lang.reflect.Constructor;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/**
 * What a module's library needs of a Java class, checked all at once with
 * reflection: the host tells a module author every mismatch in one run,
 * rather than one per call that happens to fail. The library looks each
 * method up by name and JNI descriptor (GetMethodID: an instance method,
 * declared in the class, a superclass or as an interface's default method,
 * of any access) and the runtime makes the object with its constructor
 * without arguments (of any access).
 */
final class ModuleCheck {
  private ModuleCheck() {}

  /**
   * One line per problem, "" when there is none: "class <why>" for the
   * class itself, "method <i> missing", "method <i> static" or
   * "method <i> other <declarations>" for methods[i] and descriptors[i].
   */
  static String[] check(String className, String[] methods, String[] descriptors) {
    List<String> problems = new ArrayList<>();
    Class<?> type;
    try {
      type = Class.forName(className, false, ModuleCheck.class.getClassLoader());
    } catch (Throwable e) {  // ClassNotFoundException, LinkageError
      problems.add("class cannot be loaded: " + e);
      return problems.toArray(new String[0]);
    }
    if (type.isInterface() || Modifier.isAbstract(type.getModifiers())) {
      problems.add("class is " + (type.isInterface() ? "an interface" : "abstract")
          + ": the runtime makes an instance of it");
    } else if (!hasConstructorWithoutArguments(type)) {
      problems.add("class has no constructor without arguments");
    }
    for (int i = 0; i < methods.length; i++) {
      List<Method> sameName = new ArrayList<>();
      boolean found = false;
      boolean foundStatic = false;
      for (Method method : candidates(type)) {
        if (!method.getName().equals(methods[i])) continue;
        sameName.add(method);
        if (descriptor(method).equals(descriptors[i])) {
          if (Modifier.isStatic(method.getModifiers())) {
            foundStatic = true;
          } else {
            found = true;
          }
        }
      }
      if (found) continue;
      if (foundStatic) {
        problems.add("method " + i + " static");
      } else if (sameName.isEmpty()) {
        problems.add("method " + i + " missing");
      } else {
        StringBuilder declared = new StringBuilder();
        for (Method method : sameName) {
          if (declared.length() > 0) declared.append(" and ");
          declared.append(declaration(method));
        }
        problems.add("method " + i + " other " + declared);
      }
    }
    return problems.toArray(new String[0]);
  }

  private static boolean hasConstructorWithoutArguments(Class<?> type) {
    for (Constructor<?> constructor : type.getDeclaredConstructors()) {
      if (constructor.getParameterCount() == 0) return true;
    }
    return false;
  }

  // The class's methods as GetMethodID finds them: its own and its
  // superclasses', then the interfaces' default methods.
  private static List<Method> candidates(Class<?> type) {
    List<Method> methods = new ArrayList<>();
    for (Class<?> c = type; c != null; c = c.getSuperclass()) {
      for (Method method : c.getDeclaredMethods()) methods.add(method);
    }
    for (Method method : type.getMethods()) {
      if (method.isDefault()) methods.add(method);
    }
    return methods;
  }

  private static String descriptor(Method method) {
    StringBuilder out = new StringBuilder("(");
    for (Class<?> parameter : method.getParameterTypes()) out.append(descriptor(parameter));
    return out.append(')').append(descriptor(method.getReturnType())).toString();
  }

  private static String descriptor(Class<?> type) {
    if (type.isArray()) return "[" + descriptor(type.getComponentType());
    if (type == void.class) return "V";
    if (type == boolean.class) return "Z";
    if (type == byte.class) return "B";
    if (type == char.class) return "C";
    if (type == short.class) return "S";
    if (type == int.class) return "I";
    if (type == long.class) return "J";
    if (type == float.class) return "F";
    if (type == double.class) return "D";
    return "L" + type.getName().replace('.', '/') + ";";
  }

  // As the author wrote it: "public static int selectZoomLevel(int)".
  private static String declaration(Method method) {
    StringBuilder out = new StringBuilder();
    String modifiers = Modifier.toString(method.getModifiers() & Modifier.methodModifiers());
    if (!modifiers.isEmpty()) out.append(modifiers).append(' ');
    out.append(method.getReturnType().getSimpleName()).append(' ').append(method.getName()).append('(');
    Class<?>[] parameters = method.getParameterTypes();
    for (int i = 0; i < parameters.length; i++) {
      if (i > 0) out.append(", ");
      out.append(parameters[i].getSimpleName());
    }
    return out.append(')').toString();
  }
}
