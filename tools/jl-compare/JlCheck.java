// Reads patterns one a line on standard input and prints, for each, a line
// "pattern<TAB>valid<TAB>balls" or "pattern<TAB>invalid<TAB>message",
// using the installed Juggling Lab's siteswap notation reader.
import java.io.*;
import jugglinglab.notation.siteswapNotation;
import jugglinglab.jml.JMLPattern;

public class JlCheck {
    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        PrintStream realOut = System.out;
        PrintStream sink = new PrintStream(OutputStream.nullOutputStream());
        String line;
        while ((line = in.readLine()) != null) {
            if (line.isEmpty()) continue;
            String res;
            System.setOut(sink); System.setErr(sink);
            try {
                JMLPattern p = new siteswapNotation().getJMLPattern("pattern=" + line);
                p.layoutPattern();
                res = "valid\t" + p.getNumberOfPaths() + "\t" + p.getNumberOfJugglers();
            } catch (Throwable e) {
                String m = String.valueOf(e.getMessage()).replace('\n', ' ');
                res = "invalid\t" + e.getClass().getSimpleName() + ": " + m;
            }
            System.setOut(realOut);
            realOut.println(line + "\t" + res);
        }
    }
}
