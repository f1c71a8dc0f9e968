// A Java program using the installed vuziza.jar and libvuziza_jni: the ground
// point of the centre of the product named first on its command line.
import org.vuziza.GroundPoint;
import org.vuziza.Model;

public class Consumer {
  public static void main(String[] arguments) {
    try (Model model = new Model(arguments[0], false)) {
      GroundPoint g = model.imageToGround(255.5, 255.5);
      System.out.println(g);
    }
  }
}
